// Writing a tree back as XML text and gathering its text content. Both walk the tree with an
// explicit stack, so that a deep tree built by editing costs no recursion.
#include <string>
#include <vector>

#include "xml/XmlAttribute.h"
#include "xml/XmlEntities.h"
#include "xml/XmlNode.h"

namespace {

void AppendValue(std::u16string& out, std::u16string_view value, const XmlWriteOptions& options) {
    if (options.m_EncodeEntities && options.m_pEntities)
        out += options.m_pEntities->Encode(value);
    else
        out += value;
}

void AppendLineStart(std::u16string& out, int32_t tabs) {
    out += u"\r\n";
    if (tabs > 0)
        out.append(static_cast<size_t>(tabs), u'\t');
}

void AppendAttributes(std::u16string& out, const XmlNode& node, const XmlWriteOptions& options) {
    if (node.m_Attributes.empty())
        return;
    out += u' ';
    for (const XmlAttribute* attr : node.m_Attributes)
        out += attr->GetXML(options);
}

bool RaisesTab(const XmlNode& node, const XmlWriteOptions& options) {
    return options.m_Newline && !node.m_Children.empty();
}

// Writes what comes before the children of node; returns true when the children and the closing
// part follow.
bool WriteOpening(std::u16string& out, const XmlNode& node, int32_t tab,
                  const XmlWriteOptions& options) {
    if (options.m_Newline)
        AppendLineStart(out, tab);
    switch (node.m_Type) {
    case XML_NODE_DOCUMENT:
        return true;
    case XML_NODE_PI:
        out += u"<?";
        out += node.m_Name;
        AppendAttributes(out, node, options);
        out += u"?>";
        return false;
    case XML_NODE_COMMENT:
        out += u"<!--";
        out += node.m_Value;
        out += u"-->";
        return false;
    case XML_NODE_CDATA:
        out += u"<![CDATA[";
        out += node.m_Value;
        out += u"]]>";
        return false;
    default:
        break;
    }
    out += u'<';
    out += node.m_Name;
    AppendAttributes(out, node, options);
    if (node.m_Children.empty() && node.m_Value.empty()) {
        out += u"/>";
        return false;
    }
    out += u'>';
    return true;
}

// Writes what comes after the children of an element (nothing for a document). tab is the tab
// base the children were written with.
void WriteClosing(std::u16string& out, const XmlNode& node, int32_t tab,
                  const XmlWriteOptions& options) {
    if (node.m_Type == XML_NODE_DOCUMENT)
        return;
    const bool raised = RaisesTab(node, options);
    if (!node.m_Value.empty()) {
        if (raised)
            AppendLineStart(out, tab);
        AppendValue(out, node.m_Value, options);
    }
    if (raised)
        AppendLineStart(out, tab - 1);
    out += u"</";
    out += node.m_Name;
    out += u'>';
}

} // namespace

std::u16string XmlAttribute::GetXML(const XmlWriteOptions& options) const {
    std::u16string out = m_Name.str();
    const auto quote = static_cast<char16_t>(static_cast<unsigned char>(options.m_ValueQuote));
    out += u'=';
    out += quote;
    AppendValue(out, m_Value, options);
    out += quote;
    out += u' ';
    return out;
}

std::u16string XmlNode::GetXML(const XmlWriteOptions& options) const {
    struct Frame {
        const XmlNode* node;
        int32_t tab; // tab base of the children
        size_t next; // next child to write
    };
    std::u16string out;
    std::vector<Frame> stack;
    auto enter = [&](const XmlNode& node, int32_t tab) {
        if (!WriteOpening(out, node, tab, options))
            return;
        const int32_t childTab =
            (node.m_Type != XML_NODE_DOCUMENT && RaisesTab(node, options)) ? tab + 1 : tab;
        stack.push_back({&node, childTab, 0});
    };
    enter(*this, options.m_TabBase);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.node->m_Children.size()) {
            const XmlNode& child = *top.node->m_Children[top.next++];
            enter(child, top.tab);
            continue;
        }
        WriteClosing(out, *top.node, top.tab, options);
        stack.pop_back();
    }
    return out;
}

std::u16string XmlNode::GetText(const XmlWriteOptions& options) const {
    // The children of an element contribute their text as written with the default options; the
    // children of a document use the document's options.
    struct Frame {
        const XmlNode* node;
        const XmlWriteOptions* options;
        size_t next;
    };
    std::u16string out;
    std::vector<Frame> stack;
    auto enter = [&](const XmlNode& node, const XmlWriteOptions& opts) {
        switch (node.m_Type) {
        case XML_NODE_CDATA:
            out += node.m_Value;
            return;
        case XML_NODE_DOCUMENT:
        case XML_NODE_ELEMENT:
            if (node.m_Children.empty() && node.m_Value.empty())
                return;
            stack.push_back({&node, &opts, 0});
            return;
        default:
            return; // instructions and comments have no text
        }
    };
    enter(*this, options);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.node->m_Children.size()) {
            const XmlNode& child = *top.node->m_Children[top.next++];
            const XmlWriteOptions& childOptions =
                top.node->m_Type == XML_NODE_DOCUMENT ? *top.options : XmlDefaultWriteOptions;
            enter(child, childOptions);
            continue;
        }
        if (top.node->m_Type == XML_NODE_ELEMENT && !top.node->m_Value.empty())
            AppendValue(out, top.node->m_Value, *top.options);
        stack.pop_back();
    }
    return out;
}

std::u16string XmlNode::GetChildText(const char16_t* name, const XmlWriteOptions& options) const {
    const XmlNode* child = GetChild(name);
    return child ? child->GetText(options) : std::u16string();
}
