// The command lines of GenericCmd and GenericCmdString as a host sends them: every command with
// a good line, a short one, a malformed one and one out of range, then the effects that matter.
#include "engine/PlacedElementsFixture.h"

#include "platform/atl/Utf.h"

#include <string>

namespace {

// Lines and results name the page's elements: {A} the area, {T} the text, {S} the stamp, {B}
// Bob's polyline, {X} a handle nobody holds, {CF} the clipboard format.
struct CommandCase {
    // May hold the placeholders above; Fill turns them into handles just before the line is sent,
    // because handles are known only once the fixture has placed its elements.
    const char* line;
    HRESULT hr;
    // Kept as text rather than a number so that a row can expect a handle such as {A}. After Fill
    // it has to parse as a decimal, since the test passes it to std::stol.
    const char* result;
};

// Serves both table rows and plain tests. GetParam belongs to TEST_P bodies only; TEST_F tests
// built on this class have no parameter and must not call it.
class CommandsTest : public PlacedElements, public ::testing::WithParamInterface<CommandCase> {
protected:
    void SetUp() override {
        // Has to run first, as the handles below are read from the elements it leaves in place.
        PlacedElements::SetUp();
        // Taken once: a line may remove the element a name stands for.
        names = {{"{A}", H(area)},  {"{T}", H(text)},
                 {"{S}", H(stamp)}, {"{B}", H(other)},
                 {"{X}", 12345},    {"{CF}", static_cast<LONG>(State().m_ClipboardFormat)}};
    }
    // Replaces every occurrence of each name with its decimal value, searching from the start
    // after each replacement. This ends because digits never form a new name. With a handle of 7,
    // "4:0:{A}" becomes "4:0:7".
    std::string Fill(std::string line) {
        for (const auto& [name, value] : names)
            for (size_t at = line.find(name); at != std::string::npos; at = line.find(name))
                line.replace(at, name.size(), std::to_string(value));
        return line;
    }
    std::vector<std::pair<std::string, LONG>> names;

    // Passes the result pointer through unchanged, so a caller's starting value shows whether the
    // command wrote to it.
    HRESULT Cmd(const std::string& line, LONG* result) {
        return red->GenericCmd(CComBSTR(Utf8ToUtf16(Fill(line)).c_str()), result);
    }
    // Tells an empty answer from no answer: a BSTR still null after the call becomes
    // "<untouched>", while an allocated empty string becomes "". The text is copied into out
    // before the BSTR is freed, and SysFreeString accepts null.
    HRESULT Text(const std::string& line, std::u16string& out) {
        BSTR b = nullptr;
        const HRESULT hr = red->GenericCmdString(CComBSTR(Utf8ToUtf16(Fill(line)).c_str()), &b);
        out = b != nullptr ? BstrText(b) : u"<untouched>";
        SysFreeString(b);
        return hr;
    }
};

// Runs once per row on a fresh fixture, so a row that purges or changes an element cannot disturb
// the next one.
TEST_P(CommandsTest, AnswersItsTable) {
    const CommandCase& c = GetParam();
    // A start value other than 0, so rows that expect a failure and "0" also prove that the
    // command clears the result when it fails.
    LONG result = 77;
    EXPECT_EQ(Cmd(c.line, &result), c.hr) << c.line;
    EXPECT_EQ(result, std::stol(Fill(c.result))) << c.line;
}

// Fields are split at both ':' and ';' and empty ones are skipped, so "7::{A};;1" reads as
// "7:{A}:1" and "::;;" counts as an empty line. A handle of -1 is accepted by some commands (7,
// 13, 20) and refused by others (15, 31, 33). In 22 the number after the handle counts points, so
// "22:{A}:3:10:10:20:10" fails: three points need six coordinates and four are given.
const CommandCase kCommandCases[] = {
    // Lines without a command.
    {"", E_OUTOFMEMORY, "0"},
    {"::;;", E_OUTOFMEMORY, "0"},
    {"0", E_FAIL, "0"},
    {"48", E_FAIL, "0"},
    {"-1", E_FAIL, "0"},
    {"words", E_FAIL, "0"},
    {"99999999999999999999999:1", E_FAIL, "0"},
    // 1 copy into another author
    {"1:0:{A}:1:-1:0", S_OK, "0"},
    {"1:0:{A}:1", E_FAIL, "0"},
    {"1:0:zz:1:-1", E_FAIL, "0"},
    {"1:5:{A}:1:-1", E_INVALIDARG, "0"},
    {"1:0:{A}:-2:-1", E_INVALIDARG, "0"},
    {"1:0:{A}:1:-1:7", E_INVALIDARG, "0"},
    {"1:0:{A}:1:70000", E_INVALIDARG, "0"},
    // 2 hit test
    // The page's x axis runs backwards: x is mirrored against the media width of 1000.
    {"2:950:50", S_OK, "{A}"},
    {"2:50", E_FAIL, "0"},
    {"2:zz:900", E_FAIL, "0"},
    {"2:5000:5000", E_FAIL, "0"},
    // 3 current author
    {"3", S_OK, "0"},
    {"3:junk", S_OK, "0"},
    // 4 layer of an author's element
    {"4:0:{A}", S_OK, "2"},
    {"4:0", E_FAIL, "0"},
    {"4:1:{A}", E_FAIL, "0"},
    {"4:9:{A}", E_FAIL, "0"},
    {"4:-3:{A}", E_FAIL, "0"},
    // numbers without a command
    {"5", E_FAIL, "0"},
    {"25:{A}", E_FAIL, "0"},
    {"26", E_FAIL, "0"},
    {"41", E_FAIL, "0"},
    {"42:{A}", E_FAIL, "0"},
    {"43", E_FAIL, "0"},
    // flags read and written
    {"6:{A}", S_OK, "0"},
    {"6", E_FAIL, "0"},
    {"6:abc", E_FAIL, "0"},
    {"6:-1", E_FAIL, "0"},
    {"7:{A}:1", S_OK, "0"},
    {"7:{A}", E_FAIL, "0"},
    {"7:-1:1", S_OK, "0"},
    {"7:{X}:1", E_FAIL, "0"},
    {"7::{A};;1", S_OK, "0"},
    {"8:{A}", S_OK, "0"},
    {"8", E_FAIL, "0"},
    {"9:{A}:1", S_OK, "0"},
    {"9:{A}", E_FAIL, "0"},
    {"9:-1:1", S_OK, "0"},
    {"10:{A}", S_OK, "0"},
    {"10:{X}", E_FAIL, "0"},
    {"11:{A}:1", S_OK, "0"},
    {"11:{A}", E_FAIL, "0"},
    {"12:{A}", S_OK, "0"},
    {"12", E_FAIL, "0"},
    {"13:{A}:2", S_OK, "0"},
    {"13:{A}", E_FAIL, "0"},
    {"13:{A}:3", S_OK, "0"},
    {"13:-1:1", S_OK, "0"},
    {"13:{X}:1", E_FAIL, "0"},
    {"14:{A}", S_OK, "0"},
    {"14", E_FAIL, "0"},
    {"15:{A}:1:Custom", S_OK, "0"},
    {"15:{A}:1", S_OK, "0"},
    {"15:{A}", E_FAIL, "0"},
    {"15:{X}:1:t", E_FAIL, "0"},
    {"15:-1:1:t", E_FAIL, "0"},
    {"16:0", S_OK, "0"},
    {"16", E_FAIL, "0"},
    // 17 purge, 18 undelete
    {"17:{B}", S_OK, "0"},
    {"17", E_FAIL, "0"},
    {"17:{X}", S_OK, "0"},
    {"17:-1", S_OK, "0"},
    {"18:{A}", S_OK, "0"},
    {"18", E_FAIL, "0"},
    {"18:{X}", S_OK, "0"},
    {"18:-1", S_OK, "0"},
    {"19", S_OK, "0"},
    // styles
    {"20:{A}:5", S_OK, "0"},
    {"20:{A}", E_FAIL, "0"},
    {"20:-1:2", S_OK, "0"},
    {"20:{X}:1", E_FAIL, "0"},
    {"21:{A}", S_OK, "3"},
    {"21", E_FAIL, "0"},
    // 22 cut-outs
    {"22:{A}:3:10:10:20:10:20:20", S_OK, "0"},
    {"22:{A}:2:10:10:20:20", S_OK, "0"},
    {"22:{A}:3:10:10:20:10", E_FAIL, "0"},
    {"22:{A}:2:0:0:0:0", E_FAIL, "0"},
    {"22:{A}:0", E_FAIL, "0"},
    {"22:{A}:-5:1:1", E_FAIL, "0"},
    {"22:{A}:1000000000:1:1", E_FAIL, "0"},
    {"22:{A}:3:1e999:0:1:0:1:1", E_FAIL, "0"},
    {"22:{A}:3:nan:0:1:0:1:1", S_OK, "0"},
    {"22:{A}", E_FAIL, "0"},
    {"22:{X}:2:10:10:20:20", E_FAIL, "0"},
    {"23:{A}", S_OK, "0"},
    {"23", E_FAIL, "0"},
    {"24:{A}:0", E_INVALIDARG, "0"},
    {"24:{A}", E_FAIL, "0"},
    {"24:{A}:-1", E_INVALIDARG, "0"},
    {"24:{X}:0", E_FAIL, "0"},
    {"27", S_OK, "{CF}"},
    {"28:{A}", S_OK, "0"},
    {"28", E_FAIL, "0"},
    {"29:{A}:2", S_OK, "0"},
    {"29:{A}", E_FAIL, "0"},
    {"29:-1:1", S_OK, "0"},
    {"30:{A}", S_OK, "-1"},
    {"30", E_FAIL, "0"},
    {"31:{A}:255", S_OK, "0"},
    {"31:{A}", E_FAIL, "0"},
    {"31:-1:5", E_FAIL, "0"},
    {"32:{A}", S_OK, "0"},
    {"32", E_FAIL, "0"},
    {"33:{A}:1", S_OK, "0"},
    {"33:{A}", E_FAIL, "0"},
    {"33:-1:1", E_FAIL, "0"},
    {"34:{A}", S_OK, "0"},
    {"34", E_FAIL, "0"},
    {"35:{A}:1", S_OK, "0"},
    {"35:{A}", E_FAIL, "0"},
    {"35:-1:1", S_OK, "0"},
    // 36 needs a selection; none is shown here
    {"36:2:255", E_FAIL, "0"},
    {"36:2", E_FAIL, "0"},
    {"36:70000:1", E_INVALIDARG, "0"},
    {"37:{A}", S_OK, "0"},
    {"37", E_FAIL, "0"},
    {"37:-1", S_OK, "0"},
    {"37:{X}", E_FAIL, "0"},
    {"38", S_OK, "0"},
    {"39:1", S_OK, "0"},
    {"39", E_FAIL, "0"},
    {"40:{T}:12", S_OK, "0"},
    {"40:{T}", E_FAIL, "0"},
    {"40:{X}:12", E_FAIL, "0"},
    {"40:-1:12:1", S_OK, "0"},
    {"44:{A}:1", S_OK, "0"},
    {"44:{A}", E_FAIL, "0"},
    {"45:{A}", S_OK, "0"},
    {"45", E_FAIL, "0"},
    {"46:0:1", S_OK, "1"},
    {"46:1", E_FAIL, "0"},
    {"47", S_OK, "0"},
};

// Each row becomes a test of its own, named by its index in the table, so a row inserted in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(EveryCommand, CommandsTest, ::testing::ValuesIn(kCommandCases));

struct TextCase {
    const char* line;
    HRESULT hr;
    // "<untouched>" stands for a call that left the BSTR null, u"" for one that returned an empty
    // string.
    const char16_t* text;
};

// A suite of its own for the text commands, which take their rows from a loop instead of the
// parameter.
class TextCommandsTest : public CommandsTest {};

// A line with too few fields gives E_INVALIDARG and no string here, where GenericCmd answers
// E_FAIL. A lookup that finds nothing gives E_FAIL with an empty string. A hit test returns the
// handle and the author's index: "2:450:520" is mirrored to x = 1000 - 450 = 550 and finds Bob's
// polyline, hence "{B};1".
const TextCase kTextCases[] = {
    {"2:950:50", S_OK, u"{A};0"},
    {"2:450:520", S_OK, u"{B};1"},
    {"2:5000:5000", E_FAIL, u""},
    {"2:50", E_INVALIDARG, u"<untouched>"},
    {"5:0:{S}", S_OK, u"PAID"},
    {"5:0:{A}", E_FAIL, u""},
    {"5:1:{S}", E_FAIL, u""},
    {"5:0", E_INVALIDARG, u"<untouched>"},
    {"14:{T}", S_OK, u"Hello"},
    {"14:{B}", S_OK, u""},
    {"14:{X}", E_FAIL, u""},
    {"14", E_INVALIDARG, u"<untouched>"},
    {"42:{A}", S_OK, u"0.000000;0.000000;0.000000"},
    {"42", E_INVALIDARG, u"<untouched>"},
    {"3", E_FAIL, u""},
    {"junk", E_FAIL, u""},
    {"", E_OUTOFMEMORY, u"<untouched>"},
    {";;", E_OUTOFMEMORY, u"<untouched>"},
};

// All rows share one fixture, unlike the table of GenericCmd. That works while the rows only read;
// a row that changed an element would be seen by those after it.
TEST_F(TextCommandsTest, AnswerEveryTextCommand) {
    for (const TextCase& c : kTextCases) {
        std::u16string out;
        EXPECT_EQ(Text(c.line, out), c.hr) << c.line;
        EXPECT_EQ(Utf16ToUtf8(out), Fill(Utf16ToUtf8(c.text))) << c.line;
    }
    // The null output pointer alone causes these errors: "47" succeeds in the table above when it
    // is given a place for its result.
    EXPECT_EQ(red->GenericCmdString(CComBSTR(u"14:1"), nullptr), E_INVALIDARG);
    EXPECT_EQ(red->GenericCmd(CComBSTR(u"47"), nullptr), E_INVALIDARG);
    BSTR b = nullptr;
    // A null BSTR is by convention an empty string, so it gets the same code as the "" rows.
    EXPECT_EQ(red->GenericCmdString(nullptr, &b), E_OUTOFMEMORY);
    LONG r = 5;
    EXPECT_EQ(red->GenericCmd(nullptr, &r), E_OUTOFMEMORY);
    EXPECT_EQ(r, 0);
}

// Pins the outcome for a text of 400 characters: the command succeeds with the first 255 and does
// not report the loss.
TEST_F(TextCommandsTest, LongTextsAreCutTo255Characters) {
    text->SetText(std::u16string(400, u'w'), true);
    std::u16string out;
    EXPECT_EQ(Text("14:{T}", out), S_OK);
    EXPECT_EQ(out, std::u16string(255, u'w'));
}

using CommandEffectsTest = CommandsTest;

TEST_F(CommandEffectsTest, CopyMarksTheSourceAndTellsTheSaveAboutOtherAuthors) {
    LONG r = 0;
    // The count before the copy is also the index of the new element, since copies go to the end
    // of the list.
    const int before = bob->GetElementCount();
    // The fields are source author, handle, target author, layer, mode and colour. Mode 0 moves
    // rather than copies: the source ends up marked as deleted.
    ASSERT_EQ(Cmd("1:0:{A}:1:-1:0", &r), S_OK);
    // An assertion, because GetElement(before) below needs the new element to exist.
    ASSERT_EQ(bob->GetElementCount(), before + 1);
    const CRedElement* copy = bob->GetElement(before);
    EXPECT_EQ(copy->Type, ELEMENT_POLYLINE);
    EXPECT_NE(copy->Handle, area->Handle);
    EXPECT_EQ(copy->Parent, bob);
    EXPECT_EQ(copy->PointCount, area->PointCount);
    EXPECT_EQ(area->IsDeleted, 1u);
    // Set because the copy went to an author other than the current one.
    EXPECT_EQ(Page()->OtherUsersChanged, 1u);
    EXPECT_EQ(Changed(), 1);
    EXPECT_TRUE(sink.events.empty()) << "a copy raises no event";
    // Mode 1 hides the source, the default mode keeps it; layer and colour are given.
    ASSERT_EQ(Cmd("1:0:{T}:-1:4:1:255", &r), S_OK);
    EXPECT_EQ(text->Hidden, 1u);
    // A target of -1 means the current author, so the copy is the last element of that list.
    const CRedElement* last = Current()->GetElement(Current()->GetElementCount() - 1);
    EXPECT_EQ(last->Layer, 4);
    EXPECT_EQ(last->Color, 255u);
    // Without a mode the source is left alone, neither deleted nor hidden.
    ASSERT_EQ(Cmd("1:1:{B}:0:-1", &r), S_OK);
    EXPECT_EQ(other->IsDeleted, 0u);
    EXPECT_EQ(other->Hidden, 0u);
}

TEST_F(CommandEffectsTest, DefaultsReachTheNextElementOnly) {
    LONG r = 0;
    // With -1 in place of a handle the command writes a default in State() instead of an element.
    // The same holds for 20, 29, 13 and 35 below.
    ASSERT_EQ(Cmd("7:-1:1", &r), S_OK);
    EXPECT_EQ(State().m_DefIncludePerimeter, 1);
    EXPECT_EQ(Cmd("6:{A}", &r), S_OK);
    EXPECT_EQ(r, 0) << "existing elements keep their flags";
    ASSERT_EQ(Cmd("20:-1:6", &r), S_OK);
    EXPECT_EQ(State().m_HatchStyle, 6);
    ASSERT_EQ(Cmd("29:-1:2", &r), S_OK);
    EXPECT_EQ(State().m_LineStyle, 2);
    ASSERT_EQ(Cmd("13:-1:2", &r), S_OK);
    EXPECT_EQ(State().m_DefLabelAngle, 2);
    ASSERT_EQ(Cmd("35:-1:1", &r), S_OK);
    EXPECT_EQ(State().m_DefIncludeVolume, 1);
}

TEST_F(CommandEffectsTest, FlagsStylesAndTextsOfAnElement) {
    LONG r = 0;
    // 13 writes the mode that 12 reads back: 2 returns as 2, but 3 returns as 0 although the
    // command reports success.
    ASSERT_EQ(Cmd("13:{A}:2", &r), S_OK);
    EXPECT_EQ(Cmd("12:{A}", &r), S_OK);
    EXPECT_EQ(r, 2);
    ASSERT_EQ(Cmd("13:{A}:3", &r), S_OK);
    EXPECT_EQ(Cmd("12:{A}", &r), S_OK);
    EXPECT_EQ(r, 0) << "an unknown mode clears both";
    ASSERT_EQ(Cmd("44:{A}:1", &r), S_OK);
    EXPECT_EQ(Cmd("45:{A}", &r), S_OK);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(area->Flags2 & ELEMENT_FLAG2_LOCKED, uint32_t(ELEMENT_FLAG2_LOCKED));
    ASSERT_EQ(Cmd("31:{A}:255", &r), S_OK);
    EXPECT_EQ(Cmd("30:{A}", &r), S_OK);
    EXPECT_EQ(r, 255);
    // The ';' is a separator here too, so the text ends at "A" and "B" becomes a further field.
    // The stored length is 2: one character and the NUL.
    ASSERT_EQ(Cmd("15:{A}:1:A;B", &r), S_OK);
    EXPECT_EQ(FixedTextView(area->GetText(), area->Text.size()), u"A");
    EXPECT_EQ(area->TextLength, 2u) << "counted with the NUL";
    // Through GenericCmd, 14 returns the number set by 15. The text itself comes from the same
    // command through GenericCmdString.
    ASSERT_EQ(Cmd("14:{A}", &r), S_OK);
    EXPECT_EQ(r, 1);
    ASSERT_EQ(Cmd("15:{A}:1", &r), S_OK);
    EXPECT_EQ(FixedTextView(area->GetText(), area->Text.size()), u"A") << "no text, no change";
    ASSERT_EQ(Cmd("40:{T}:24", &r), S_OK);
    EXPECT_EQ(text->Font.lfHeight, 24);
    // Comes from command 40 alone; the commands before it in this test leave the mark at 0, as the
    // next test checks one by one.
    EXPECT_EQ(Changed(), 1);
    ASSERT_EQ(Cmd("39:1", &r), S_OK);
    EXPECT_EQ(Cmd("38", &r), S_OK);
    EXPECT_EQ(r, 1);
}

TEST_F(CommandEffectsTest, OnlyTheListedCommandsChangeTheRedlines) {
    LONG r = 0;
    // The mark is never cleared in this loop, so it has to start at 0 and stay there. The order
    // matters for 24, which removes the ring that 22 has just added.
    for (const char* line : {"7:{A}:1", "9:{A}:1", "11:{A}:1", "13:{A}:1", "15:{A}:1:x", "20:{A}:2",
                             "22:{A}:2:10:10:20:20", "24:{A}:0", "29:{A}:1", "31:{A}:1", "33:{A}:1",
                             "35:{A}:1", "39:1", "44:{A}:1"}) {
        Cmd(line, &r);
        EXPECT_EQ(Changed(), 0) << line;
    }
    for (const char* line : {"1:0:{A}:1:-1", "17:{X}", "18:{X}", "37:{A}", "40:{T}:9"}) {
        // Cleared before each line, so that the 1 is not left over from the line before. "17:{X}"
        // sets the mark even though no element has that handle.
        ClearChanged();
        EXPECT_EQ(Cmd(line, &r), S_OK) << line;
        EXPECT_EQ(Changed(), 1) << line;
    }
}

TEST_F(CommandEffectsTest, CutoutsComeAndGoWithAnEvent) {
    LONG r = 0;
    ASSERT_EQ(Cmd("22:{A}:2:10:10:20:20", &r), S_OK);
    EXPECT_EQ(area->CutoutCount, 1);
    // Two points were sent; the first is repeated at the end, which makes 2 + 1 = 3.
    EXPECT_EQ(area->Attached().CutoutCounts[0], 3u) << "closed with its first point";
    ASSERT_EQ(Cmd("22:{A}:4:30:30:40:30:40:40:30:40", &r), S_OK);
    EXPECT_EQ(Cmd("23:{A}", &r), S_OK);
    EXPECT_EQ(r, 2);
    // Index 5 is past the two rings present, so nothing is removed and, as the event list below
    // shows, no event is raised.
    EXPECT_EQ(Cmd("24:{A}:5", &r), E_INVALIDARG);
    EXPECT_EQ(r, 0);
    // Returns the number of rings left, here 2 - 1 = 1.
    EXPECT_EQ(Cmd("24:{A}:0", &r), S_OK);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(area->CutoutCount, 1);
    const std::string change = "Change:" + std::to_string(H(area));
    // Two additions and one removal, each raising one event.
    EXPECT_EQ(sink.events, (std::vector<std::string>{change, change, change}));
    // A short ring changes nothing and raises nothing.
    EXPECT_EQ(Cmd("22:{A}:3:0:0:10:0", &r), E_FAIL);
    EXPECT_EQ(area->CutoutCount, 1);
    EXPECT_EQ(sink.events.size(), 3u);
}

TEST_F(CommandEffectsTest, PurgeAndUndelete) {
    LONG r = 0;
    // DeleteElement only marks the element, so the pointer stays usable and 18 can bring it back.
    ASSERT_TRUE(Current()->DeleteElement(area->Handle));
    ASSERT_EQ(Cmd("18:{A}", &r), S_OK);
    EXPECT_EQ(area->IsDeleted, 0u);
    ASSERT_TRUE(Current()->DeleteElement(area->Handle));
    ASSERT_TRUE(bob->DeleteElement(other->Handle));
    // With -1 the command restores the deleted elements of both authors, not just those of the
    // current one.
    ASSERT_EQ(Cmd("18:-1", &r), S_OK);
    EXPECT_EQ(area->IsDeleted, 0u);
    EXPECT_EQ(other->IsDeleted, 0u);
    // A handle purged from the other author, then every deleted element.
    const LONG bobs = H(other);
    // The polyline was restored just above, so a purge by handle does not need the element to be
    // deleted first. With -1 only deleted elements go, which is why the area survives below.
    ASSERT_EQ(Cmd("17:{B}", &r), S_OK);
    EXPECT_EQ(Engine().FindElement(static_cast<DWORD>(bobs)), nullptr);
    const LONG texts = H(text);
    ASSERT_TRUE(Current()->DeleteElement(text->Handle));
    ASSERT_EQ(Cmd("17:-1", &r), S_OK);
    EXPECT_EQ(Engine().FindElement(static_cast<DWORD>(texts)), nullptr);
    EXPECT_NE(Engine().FindElement(static_cast<DWORD>(H(area))), nullptr);
}

TEST_F(CommandEffectsTest, TheElementTheMouseWorksOnStays) {
    LONG r = 0;
    CRedUser* user = Current();
    // An index into the author's list, not a handle. Together with the mouse state and
    // m_CreatingElement it puts the area under the mouse.
    user->m_Current = static_cast<SHORT>(user->FindElementIndex(area->Handle));
    user->m_MouseState = 1;
    State().m_CreatingElement = 1;
    const int count = user->GetElementCount();
    EXPECT_EQ(Cmd("17:{A}", &r), E_FAIL);
    EXPECT_EQ(Cmd("1:0:{T}:-1:-1", &r), E_FAIL) << "a copy would become the current element";
    EXPECT_EQ(user->GetElementCount(), count);
    EXPECT_EQ(user->GetCurrentElement(), area);
    // Other elements still go, the mouse keeps its element, and the one in use goes once the
    // mouse lets it go.
    EXPECT_EQ(Cmd("17:{T}", &r), S_OK);
    // As m_Current is an index, purging an element that stands before the area has to move it down
    // by one.
    EXPECT_EQ(user->GetCurrentElement(), area);
    ASSERT_TRUE(user->DeleteElement(stamp->Handle));
    EXPECT_EQ(Cmd("17:-1", &r), S_OK);
    EXPECT_EQ(user->GetCurrentElement(), area);
    // Marked directly, so that the area is deleted while it is still the element in use.
    area->IsDeleted = 1;
    EXPECT_EQ(Cmd("17:-1", &r), E_FAIL) << "the deleted element under the mouse stays";
    area->IsDeleted = 0;
    // Looked up again, since the purges above may have changed the area's position in the list.
    user->m_Current = static_cast<SHORT>(user->FindElementIndex(area->Handle));
    user->m_MouseState = 0;
    State().m_CreatingElement = 0;
    const LONG handle = H(area);
    EXPECT_EQ(Cmd("17:{A}", &r), S_OK);
    EXPECT_EQ(user->FindElement(static_cast<uint32_t>(handle)), nullptr);
}

TEST_F(CommandEffectsTest, SelectedElementsTakeLayerAndColour) {
    LONG r = 0;
    // One element of each author is selected, to show that 36 reaches beyond the current author.
    area->Selected = 1;
    other->Selected = 1;
    const COLORREF kept = area->Color;
    const int16_t textLayer = text->Layer;
    // A value of -1 leaves that property as it is: this line sets only the layer, the next command
    // only the colour.
    ASSERT_EQ(Cmd("36:3:-1", &r), S_OK);
    EXPECT_EQ(area->Layer, 3);
    EXPECT_EQ(other->Layer, 3);
    EXPECT_EQ(area->Color, kept);
    ASSERT_EQ(Cmd("36:-1:65280", &r), S_OK);
    EXPECT_EQ(area->Layer, 3);
    EXPECT_EQ(other->Color, 65280u);
    EXPECT_EQ(text->Layer, textLayer) << "not selected";
    EXPECT_EQ(Changed(), 0);
}

TEST_F(CommandEffectsTest, HitPointsFollowThePageAxesAndOrigin) {
    LONG r = 0;
    // Turns the mirroring off, so the area is now hit at x = 50, where the table needs 950.
    Page()->m_DirectionX = 1;
    EXPECT_EQ(Cmd("2:50:50", &r), S_OK);
    EXPECT_EQ(r, H(area));
    // The origin is added to the point: 50 + 500 = 550 and 20 + 500 = 520, the same spot on Bob's
    // polyline that "2:450:520" reaches on the mirrored page.
    State().m_FileLeft = 500;
    State().m_FileTop = 500;
    EXPECT_EQ(Cmd("2:50:20", &r), S_OK);
    EXPECT_EQ(r, H(other));
    EXPECT_EQ(Cmd("2:300:300:7", &r), E_FAIL);
    EXPECT_EQ(r, 0);
}

TEST_F(CommandEffectsTest, WithoutAPage) {
    ASSERT_EQ(red->CloseFile(CComBSTR(u"drawing.dwg")), S_OK);
    ASSERT_EQ(Page(), nullptr);
    LONG r = 0;
    // Several of these, such as "3", "38" and "37:-1", succeed in the table with a page open, so
    // the failure here comes from the closed file.
    for (const char* line : {"3", "2:1:1", "6:1", "36:1:1", "37:-1", "38", "39:1", "1:0:1:0:0"})
        EXPECT_EQ(Cmd(line, &r), E_FAIL) << line;
    // These still answer without a page. "7:-1:0" writes only a default in State(), and a purge or
    // undelete of everything succeeds with nothing to work on.
    for (const char* line : {"16:0", "17:-1", "18:-1", "19", "27", "46:0:3", "47", "7:-1:0"})
        EXPECT_EQ(Cmd(line, &r), S_OK) << line;
}

} // namespace
