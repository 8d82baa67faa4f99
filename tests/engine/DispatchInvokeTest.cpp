// IDispatch of IKvRed through the dispatch table: every member reached by its id with its
// arguments, conversions, outputs and the errors Automation callers rely on.
#include "DispatchRecordingStub.h"
#include "engine/DispatchTable.h"
#include "vellmark/KvRedDispIds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

VARIANT Empty() {
    VARIANT v;
    VariantInit(&v);
    return v;
}
VARIANT I4(LONG x) {
    VARIANT v = Empty();
    v.vt = VT_I4;
    v.lVal = x;
    return v;
}
VARIANT Text(const char16_t* s) {
    VARIANT v = Empty();
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s);
    return v;
}
VARIANT Ref(VARTYPE vt, void* p) {
    VARIANT v = Empty();
    v.vt = static_cast<VARTYPE>(VT_BYREF | vt);
    v.byref = p;
    return v;
}
VARIANT Missing() {
    VARIANT v = Empty();
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

std::u16string Str(BSTR b) {
    return b != nullptr ? std::u16string(b) : std::u16string();
}

// Arguments in declared order, handed over as DISPPARAMS (reversed); a put's value goes as the
// named argument DISPID_PROPERTYPUT. Values the list holds are cleared at its end.
class DispArgs {
public:
    explicit DispArgs(std::vector<VARIANT> declared, bool put = false)
        : reversed_(declared.rbegin(), declared.rend()) {
        params_.rgvarg = reversed_.empty() ? nullptr : reversed_.data();
        params_.cArgs = static_cast<UINT>(reversed_.size());
        if (put) {
            params_.rgdispidNamedArgs = &named_;
            params_.cNamedArgs = 1;
        }
    }
    DispArgs(const DispArgs&) = delete;
    DispArgs& operator=(const DispArgs&) = delete;
    ~DispArgs() {
        for (VARIANT& v : reversed_)
            if ((v.vt & VT_BYREF) == 0 && v.vt != VT_DISPATCH)
                VariantClear(&v);
    }
    DISPPARAMS* get() { return &params_; }
    void NameFirst(DISPID id) {
        named_ = id;
        params_.rgdispidNamedArgs = &named_;
        params_.cNamedArgs = 1;
    }

private:
    std::vector<VARIANT> reversed_;
    DISPID named_ = DISPID_PROPERTYPUT;
    DISPPARAMS params_ = {nullptr, nullptr, 0, 0};
};

WORD FlagsOf(InvokeKind kind) {
    return static_cast<WORD>(kind);
}

std::string MemberName(const DispatchEntry& e) {
    std::string name;
    for (const char16_t* s = e.name; *s != 0; ++s)
        name.push_back(static_cast<char>(*s));
    if (e.kind == InvokeKind::PropertyGet)
        return "get_" + name;
    if (e.kind == InvokeKind::PropertyPut)
        return "put_" + name;
    return name;
}

const char* OutName(VARTYPE base) {
    switch (base) {
    case VT_I4:
        return "out I4";
    case VT_I2:
        return "out I2";
    case VT_R8:
    case VT_DATE:
        return "out R8";
    case VT_BSTR:
        return "out BSTR";
    default:
        return "out VARIANT";
    }
}

// Storage for the outputs of one call, one slot per declared position.
struct OutputSlots {
    LONG l[kMaxDispatchParams] = {};
    SHORT s[kMaxDispatchParams] = {};
    double d[kMaxDispatchParams] = {};
    BSTR b[kMaxDispatchParams] = {};
    VARIANT v[kMaxDispatchParams];
    OutputSlots() {
        for (VARIANT& x : v)
            VariantInit(&x);
    }
    ~OutputSlots() {
        for (BSTR x : b)
            SysFreeString(x);
        for (VARIANT& x : v)
            VariantClear(&x);
    }
    VARIANT RefFor(VARTYPE base, size_t i) {
        switch (base) {
        case VT_I4:
            return Ref(VT_I4, &l[i]);
        case VT_I2:
            return Ref(VT_I2, &s[i]);
        case VT_R8:
        case VT_DATE:
            return Ref(base, &d[i]);
        case VT_BSTR:
            return Ref(VT_BSTR, &b[i]);
        default:
            return Ref(VT_VARIANT, &v[i]);
        }
    }
    void ExpectRecorded(VARTYPE base, size_t i, const std::string& member) const {
        switch (base) {
        case VT_I4:
            EXPECT_EQ(l[i], RecordedLong(i)) << member << " " << i;
            break;
        case VT_I2:
            EXPECT_EQ(s[i], RecordedShort(i)) << member << " " << i;
            break;
        case VT_R8:
        case VT_DATE:
            EXPECT_EQ(d[i], RecordedDouble(i)) << member << " " << i;
            break;
        case VT_BSTR:
            EXPECT_EQ(Str(b[i]), RecordedText(i)) << member << " " << i;
            break;
        default:
            EXPECT_EQ(v[i].vt, VT_I4) << member << " " << i;
            EXPECT_EQ(v[i].lVal, RecordedVariantValue(i)) << member << " " << i;
        }
    }
};

// An input of the declared type at position i, and how the stub records it.
VARIANT InputFor(VARTYPE vt, size_t i, IDispatch* object, std::string& expected) {
    VARIANT v = Empty();
    v.vt = vt;
    switch (vt) {
    case VT_I4:
        v.lVal = static_cast<LONG>(10 + i);
        expected = "I4 " + std::to_string(v.lVal);
        break;
    case VT_I2:
        v.iVal = static_cast<SHORT>(20 + i);
        expected = "I2 " + std::to_string(v.iVal);
        break;
    case VT_UI4:
        v.ulVal = static_cast<ULONG>(0x80000000u + i); // above the signed range
        expected = "UI4 " + std::to_string(v.ulVal);
        break;
    case VT_I8:
        v.llVal = 5000000000LL + static_cast<LONGLONG>(i); // beyond 32 bits
        expected = "I8 " + std::to_string(v.llVal);
        break;
    case VT_R8:
        v.dblVal = static_cast<double>(i) + 0.25;
        expected = "R8 " + std::to_string(v.dblVal);
        break;
    case VT_BSTR: {
        const std::u16string text = u"arg" + std::u16string(1, char16_t(u'0' + i));
        v.bstrVal = SysAllocString(text.c_str());
        expected = "BSTR arg" + std::to_string(i);
        break;
    }
    case VT_DISPATCH:
        v.pdispVal = object;
        expected = "DISPATCH set";
        break;
    default: // VT_VARIANT: any value goes through as it is
        v = I4(7);
        expected = "VARIANT " + std::to_string(VT_I4);
    }
    return v;
}

TEST(DispatchInvokeTest, EveryEntryReachesItsMemberWithItsArguments) {
    for (const DispatchEntry& e : KvRedDispatchTable()) {
        const std::string member = MemberName(e);
        RecordingKvRed stub;
        OutputSlots out;
        std::vector<VARIANT> declared;
        std::vector<std::string> expected;
        for (size_t i = 0; i < e.params.size(); ++i) {
            const DispatchParam& p = e.params[i];
            if (p.IsRetval()) {
                expected.push_back(OutName(p.BaseType()));
            } else if (p.IsByRef()) {
                declared.push_back(out.RefFor(p.BaseType(), i));
                expected.push_back(OutName(p.BaseType()));
            } else {
                expected.emplace_back();
                declared.push_back(InputFor(p.vt, i, &stub, expected.back()));
            }
        }
        DispArgs args(declared, e.kind == InvokeKind::PropertyPut);
        VARIANT result = Empty();
        UINT argErr = 99;
        ASSERT_EQ(
            stub.Invoke(e.id, IID_NULL, 0, FlagsOf(e.kind), args.get(), &result, nullptr, &argErr),
            S_OK)
            << member;
        ASSERT_EQ(stub.calls.size(), 1u) << member;
        EXPECT_EQ(stub.calls[0].member, member);
        EXPECT_EQ(stub.calls[0].args, expected) << member;
        for (size_t i = 0; i < e.params.size(); ++i)
            if (e.params[i].IsByRef() && !e.params[i].IsRetval())
                out.ExpectRecorded(e.params[i].BaseType(), i, member);

        const size_t last = e.params.size() - 1;
        EXPECT_EQ(result.vt, e.ResultType()) << member;
        switch (result.vt) {
        case VT_I4:
            EXPECT_EQ(result.lVal, RecordedLong(last)) << member;
            break;
        case VT_I2:
            EXPECT_EQ(result.iVal, RecordedShort(last)) << member;
            break;
        case VT_R8:
            EXPECT_EQ(result.dblVal, RecordedDouble(last)) << member;
            break;
        case VT_BSTR:
            EXPECT_EQ(Str(result.bstrVal), RecordedText(last)) << member;
            break;
        default:
            break;
        }
        VariantClear(&result);
    }
}

class DispatchInvoke : public ::testing::Test {
protected:
    HRESULT Call(DISPID id, WORD flags, DispArgs& args, VARIANT* result = nullptr) {
        return stub.Invoke(id, IID_NULL, 0, flags, args.get(), result, &excep, &argErr);
    }
    const RecordedCall& Only() {
        EXPECT_EQ(stub.calls.size(), 1u);
        return stub.calls.back();
    }

    RecordingKvRed stub;
    EXCEPINFO excep = {};
    UINT argErr = 99;
};

TEST_F(DispatchInvoke, GetAndPutByNameWithConversion) {
    LPOLESTR name = const_cast<LPOLESTR>(u"linesize");
    DISPID id = 0;
    ASSERT_EQ(stub.GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, KvRedDispId::LineSize);

    DispArgs put({Text(u"3")}, true);
    EXPECT_EQ(Call(id, DISPATCH_PROPERTYPUT, put), S_OK);
    EXPECT_EQ(Only().member, "put_LineSize");
    EXPECT_EQ(Only().args, std::vector<std::string>{"I4 3"});

    stub.calls.clear();
    DispArgs get({});
    VARIANT result = Empty();
    EXPECT_EQ(Call(id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, get, &result), S_OK);
    EXPECT_EQ(Only().member, "get_LineSize");
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, RecordedLong(0));
}

TEST_F(DispatchInvoke, InputsAreConvertedToTheDeclaredTypes) {
    struct Case {
        DISPID id;
        WORD flags;
        std::vector<VARIANT> (*args)();
        std::vector<std::string> recorded;
    };
    static LONG byRef = 42;
    const Case cases[] = {
        {KvRedDispId::DrawType, DISPATCH_PROPERTYPUT, [] { return std::vector{I4(5)}; }, {"I2 5"}},
        {KvRedDispId::DimensionScale,
         DISPATCH_PROPERTYPUT,
         [] { return std::vector{Text(u"2.5")}; },
         {"R8 2.500000"}},
        {KvRedDispId::OpenFile, DISPATCH_METHOD, [] { return std::vector{I4(12)}; }, {"BSTR 12"}},
        {KvRedDispId::Color,
         DISPATCH_PROPERTYPUT,
         [] { return std::vector{Ref(VT_I4, &byRef)}; },
         {"I4 42"}},
        {KvRedDispId::ShowMeasureText,
         DISPATCH_PROPERTYPUT,
         [] {
             return std::vector{Text(u"77"), I4(2)};
         },
         {"I4 77", "I4 2"}},
    };
    for (const Case& c : cases) {
        stub.calls.clear();
        DispArgs args(c.args(), c.flags == DISPATCH_PROPERTYPUT);
        EXPECT_EQ(Call(c.id, c.flags, args), S_OK) << c.id;
        EXPECT_EQ(Only().args, c.recorded) << c.id;
    }
}

TEST_F(DispatchInvoke, UnknownNames) {
    DISPID ids[2] = {0, 0};
    LPOLESTR unknown = const_cast<LPOLESTR>(u"NoSuchMember");
    EXPECT_EQ(stub.GetIDsOfNames(IID_NULL, &unknown, 1, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_UNKNOWN);

    // Parameter names are not known: the member's id comes back with the failure.
    LPOLESTR withParam[2] = {const_cast<LPOLESTR>(u"OPENFILE"), const_cast<LPOLESTR>(u"FileName")};
    EXPECT_EQ(stub.GetIDsOfNames(IID_NULL, withParam, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], KvRedDispId::OpenFile);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);

    EXPECT_EQ(stub.GetIDsOfNames(IID_IDispatch, withParam, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
}

TEST_F(DispatchInvoke, MembersThatDoNotExist) {
    struct Case {
        DISPID id;
        WORD flags;
    };
    const Case cases[] = {
        {0, DISPATCH_METHOD},
        {0xA7, DISPATCH_METHOD | DISPATCH_PROPERTYGET},
        {DISPID_UNKNOWN, DISPATCH_METHOD},
        {KvRedDispId::OpenFile, DISPATCH_PROPERTYPUT},  // a method is no property
        {KvRedDispId::LastError, DISPATCH_PROPERTYPUT}, // read-only
        {KvRedDispId::Signature, DISPATCH_PROPERTYGET}, // write-only
        {KvRedDispId::Color, DISPATCH_PROPERTYPUTREF},  // values, not references
    };
    for (const Case& c : cases) {
        DispArgs args({I4(1)}, (c.flags & DISPATCH_PROPERTYPUT) != 0);
        EXPECT_EQ(Call(c.id, c.flags, args), DISP_E_MEMBERNOTFOUND) << c.id;
    }
    DispArgs args({Text(u"x")});
    EXPECT_EQ(stub.Invoke(KvRedDispId::OpenFile, IID_IDispatch, 0, DISPATCH_METHOD, args.get(),
                          nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    EXPECT_TRUE(stub.calls.empty());
}

TEST_F(DispatchInvoke, WrongArgumentCount) {
    DispArgs none({});
    EXPECT_EQ(Call(KvRedDispId::OpenFile, DISPATCH_METHOD, none), DISP_E_BADPARAMCOUNT);
    DispArgs two({Text(u"a"), Text(u"b")});
    EXPECT_EQ(Call(KvRedDispId::OpenFile, DISPATCH_METHOD, two), DISP_E_BADPARAMCOUNT);
    // A get takes no argument for its retval.
    LONG value = 0;
    DispArgs withRetval({Ref(VT_I4, &value)});
    EXPECT_EQ(Call(KvRedDispId::LastError, DISPATCH_PROPERTYGET, withRetval), DISP_E_BADPARAMCOUNT);
    // A null DISPPARAMS is no arguments.
    EXPECT_EQ(stub.Invoke(KvRedDispId::SaveFile, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr,
                          nullptr, nullptr),
              S_OK);
    EXPECT_EQ(Only().member, "SaveFile");
}

TEST_F(DispatchInvoke, WrongTypesNameTheirArgument) {
    // CreateDib(w, h): rgvarg[0] is h, rgvarg[1] is w.
    DispArgs badH({I4(1), Text(u"abc")});
    EXPECT_EQ(Call(KvRedDispId::CreateDib, DISPATCH_METHOD, badH), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
    DispArgs badW({Text(u"abc"), I4(1)});
    EXPECT_EQ(Call(KvRedDispId::CreateDib, DISPATCH_METHOD, badW), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 1u);

    DispArgs missing({Missing(), I4(1)});
    EXPECT_EQ(Call(KvRedDispId::CreateDib, DISPATCH_METHOD, missing), DISP_E_PARAMNOTOPTIONAL);
    EXPECT_EQ(argErr, 1u);

    // GetDimensions(handle, LONG* length, LONG* area): outputs need a reference of their type.
    double wrongRef = 0;
    DispArgs outByValue({I4(1), I4(0), Ref(VT_R8, &wrongRef)});
    EXPECT_EQ(Call(KvRedDispId::GetDimensions, DISPATCH_METHOD, outByValue), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 1u);
    EXPECT_TRUE(stub.calls.empty());
}

TEST_F(DispatchInvoke, NamedArguments) {
    DispArgs named({Text(u"a")});
    named.NameFirst(0);
    EXPECT_EQ(Call(KvRedDispId::OpenFile, DISPATCH_METHOD, named), DISP_E_NONAMEDARGS);
    DispArgs putNamedOther({I4(1)}, true);
    putNamedOther.NameFirst(1);
    EXPECT_EQ(Call(KvRedDispId::Color, DISPATCH_PROPERTYPUT, putNamedOther), DISP_E_NONAMEDARGS);
    EXPECT_TRUE(stub.calls.empty());
    // A put whose value comes positionally is taken as well.
    DispArgs positional({I4(9)});
    EXPECT_EQ(Call(KvRedDispId::Color, DISPATCH_PROPERTYPUT, positional), S_OK);
    EXPECT_EQ(Only().args, std::vector<std::string>{"I4 9"});
}

TEST_F(DispatchInvoke, OutputsIntoVariantReferences) {
    VARIANT length = Text(u"old content is freed");
    VARIANT area = Empty();
    DispArgs args({I4(5), Ref(VT_VARIANT, &length), Ref(VT_VARIANT, &area)});
    EXPECT_EQ(Call(KvRedDispId::GetDimensions, DISPATCH_METHOD, args), S_OK);
    EXPECT_EQ(length.vt, VT_I4);
    EXPECT_EQ(length.lVal, RecordedLong(1));
    EXPECT_EQ(area.vt, VT_I4);
    EXPECT_EQ(area.lVal, RecordedLong(2));

    VARIANT name = Empty();
    DispArgs text({Ref(VT_VARIANT, &name)});
    EXPECT_EQ(Call(KvRedDispId::GetRedlineVersion, DISPATCH_METHOD, text), S_OK);
    EXPECT_EQ(name.vt, VT_BSTR);
    EXPECT_EQ(Str(name.bstrVal), RecordedText(0));
    VariantClear(&name);
}

TEST_F(DispatchInvoke, FailuresComeAsExceptionsAndSuccessAsOk) {
    stub.answer = E_FAIL;
    DispArgs get({});
    VARIANT result = I4(123);
    EXPECT_EQ(Call(KvRedDispId::RedText, DISPATCH_PROPERTYGET, get, &result), DISP_E_EXCEPTION);
    EXPECT_EQ(excep.scode, E_FAIL);
    EXPECT_EQ(result.vt, VT_EMPTY); // the member's text is dropped, not leaked

    stub.answer = S_FALSE;
    DispArgs again({});
    EXPECT_EQ(Call(KvRedDispId::RedText, DISPATCH_PROPERTYGET, again, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BSTR);
    VariantClear(&result);

    // No result variant: the retval is freed.
    stub.answer = S_OK;
    DispArgs noResult({});
    EXPECT_EQ(Call(KvRedDispId::StatusText, DISPATCH_PROPERTYGET, noResult, nullptr), S_OK);
}

TEST_F(DispatchInvoke, NoTypeInformation) {
    UINT count = 7;
    EXPECT_EQ(stub.GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(&stub);
    EXPECT_EQ(stub.GetTypeInfo(0, 0, &info), DISP_E_BADINDEX);
    EXPECT_EQ(info, nullptr);
}

} // namespace
