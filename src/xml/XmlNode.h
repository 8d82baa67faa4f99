// A node of a parsed XML document: the engine's own lenient parser builds trees of these, and the
// markup readers walk them by name and by index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xml/XmlArena.h"
#include "xml/XmlAttribute.h"
#include "xml/XmlList.h"
#include "xml/XmlParseOptions.h"
#include "xml/XmlString.h"
#include "xml/XmlWriteOptions.h"

enum XmlNodeType : uint8_t {
    XML_NODE_ELEMENT = 0,
    XML_NODE_PI = 1,
    XML_NODE_COMMENT = 2,
    XML_NODE_CDATA = 3,
    XML_NODE_DOCUMENT = 4,
};

// Deepest nesting of elements the parser accepts; a deeper text fails with XML_ERROR_TOO_DEEP.
// Real markup nests a handful of levels; the bound keeps hostile input from exhausting memory and
// keeps recursive walks over parsed trees safe.
constexpr int32_t XML_MAX_DEPTH = 1000;

class XmlDocument;

class XmlNode {
public:
    XmlNode() = default; // a node of its own: its texts and lists are heap blocks
    // A record carved from home, holding its texts and lists there.
    explicit XmlNode(XmlArena* home)
        : m_Name(&m_pArena), m_InArena(true), m_Value(&m_pArena), m_pArena(home) {}
    // As above, a child of parent made by a parse: it takes parent's type and document.
    XmlNode(XmlArena* home, XmlNode* parent)
        : m_Name(&m_pArena), m_Type(parent->m_Type), m_InArena(true), m_Value(&m_pArena),
          m_pParent(parent), m_pDocument(parent->m_pDocument), m_pArena(home) {}
    ~XmlNode();
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    // A record of an arena is only destroyed here, never freed: its storage goes with the arena.
    // A document deleted through a node pointer is destroyed as a document.
    static void operator delete(XmlNode* p, std::destroying_delete_t);
    // The heap's own, kept out of line so that the compiler pairs it with the deletes here.
    [[gnu::noinline]] static void* operator new(size_t size);
    static void operator delete(void* p); // when construction fails

    // Deletes every child (with its subtree) and every attribute; keeps name, value, type,
    // parent and document.
    void Clear();

    // Parses the first element at or after text into this node (declarations, instructions and
    // comments before it are passed over). Returns the position just past the element, or null
    // when the text holds no well-formed element (a text that ends while an element is still
    // open is one of those); the first error goes to options. The text ends at its first NUL, or
    // after length characters in the second form, whichever comes first. What was built before
    // a failure stays in the tree.
    const char16_t* Load(const char16_t* text, XmlParseOptions& options);
    const char16_t* Load(const char16_t* text, size_t length, XmlParseOptions& options);
    // As above, the tree taking the text itself instead of a copy: the result and an error's
    // position lie in the text the tree now holds.
    const char16_t* Load(std::u16string&& text, XmlParseOptions& options);

    // On an XmlDocument: parses the root element into a new child of the document, with the
    // instructions and comments around it. options null uses the document's own. Null on
    // failure, and always null on a node that is not an XmlDocument.
    const char16_t* LoadDocument(const char16_t* text, XmlParseOptions* options);
    const char16_t* LoadDocument(const char16_t* text, size_t length, XmlParseOptions* options);
    // On a document: its first element child, or null.
    XmlNode* GetRoot() const;

    // Steps of a parse; end is the end of the text.
    const char16_t* LoadOtherNodes(const char16_t* p, const char16_t* end, XmlParseOptions& options,
                                   bool& stop);
    const char16_t* LoadProcessingInstruction(const char16_t* p, const char16_t* end,
                                              XmlParseOptions& options);
    const char16_t* LoadComment(const char16_t* p, const char16_t* end, XmlParseOptions& options);
    const char16_t* LoadCData(const char16_t* p, const char16_t* end, XmlParseOptions& options);
    const char16_t* LoadAttributes(const char16_t* p, const char16_t* end,
                                   XmlParseOptions& options);
    const char16_t* LoadPIAttributes(const char16_t* start, const char16_t* end,
                                     XmlParseOptions& options);

    // Queries: names compare exactly, the first match wins; results are this tree's own objects.
    XmlAttribute* GetAttr(const char16_t* name) const;
    const char16_t* GetAttrValue(const char16_t* name) const;
    std::vector<XmlAttribute*> GetAttrs(const char16_t* name) const;
    XmlAttribute* GetAttrAt(int32_t index) const;
    XmlNode* GetChild(const char16_t* name) const;
    const char16_t* GetChildValue(const char16_t* name) const;
    std::vector<XmlNode*> GetChildren(const char16_t* name) const;
    std::vector<XmlNode*> GetChildren() const;
    XmlAttribute* GetChildAttr(const char16_t* childName, const char16_t* attrName) const;
    const char16_t* GetChildAttrValue(const char16_t* childName, const char16_t* attrName) const;
    int32_t GetChildCount() const;
    XmlNode* GetChildAt(int32_t index) const;

    // Writing back as text.
    std::u16string GetXML(const XmlWriteOptions& options) const;
    std::u16string GetText(const XmlWriteOptions& options) const;
    std::u16string GetChildText(const char16_t* name, const XmlWriteOptions& options) const;

    // Tree editing: attaching hands ownership to this node, detaching hands it back.
    static std::unique_ptr<XmlNode> CreateNode(const char16_t* name, const char16_t* value);
    XmlNode* AppendChild(std::unique_ptr<XmlNode> node);
    XmlNode* AppendChild(const char16_t* name, const char16_t* value);
    int32_t FindChildPos(const XmlNode* node) const; // GetChildCount() when absent
    bool RemoveChild(XmlNode* node);
    std::unique_ptr<XmlNode> DetachChild(XmlNode* node);
    void CopyNode(const XmlNode& source);
    void CopyBranch(const XmlNode& source);
    XmlNode* AppendChildBranch(const XmlNode& source);
    static std::unique_ptr<XmlAttribute> CreateAttr(const char16_t* name, const char16_t* value);
    XmlAttribute* AppendAttr(std::unique_ptr<XmlAttribute> attribute);
    XmlAttribute* AppendAttr(const char16_t* name, const char16_t* value);
    int32_t FindAttrPos(const XmlAttribute* attribute) const; // attribute count when absent
    bool RemoveAttr(XmlAttribute* attribute);
    std::unique_ptr<XmlAttribute> DetachAttr(XmlAttribute* attribute);

    // The first descendant (not this node) with that name, in document order, or null.
    XmlNode* Find(const char16_t* name) const;

    // The small fields lie in the free ends of the two texts (see XmlString).
    [[no_unique_address]] XmlString m_Name; // element name or instruction target; "#COMMENT" etc.
    XmlNodeType m_Type = XML_NODE_ELEMENT;

private:
    bool m_InArena = false;     // a record of the arena m_pArena
    bool m_Independent = false; // an arena record held through a pointer, outside its tree

public:
    // Element text, or the raw text of a comment or section.
    [[no_unique_address]] XmlString m_Value;

private:
    bool m_IsDocument = false; // the node is an XmlDocument

public:
    XmlNode* m_pParent = nullptr;
    XmlList<XmlNode> m_Children;        // owned
    XmlList<XmlAttribute> m_Attributes; // owned
    XmlDocument* m_pDocument = nullptr; // null for trees loaded without a document

protected:
    struct DocumentTag {};
    explicit XmlNode(DocumentTag) : m_Type(XML_NODE_DOCUMENT), m_IsDocument(true) {}

private:
    // Ownership of records. A node of its own (on the stack or the heap) keeps the records it
    // parses in an arena it makes; the records of an arena are let go with it, all at once.
    // An arena record taken out of its tree (detached) is held through a pointer and holds
    // the arena; any other record put into an arena node's list is adopted by the arena.
    // m_pArena is the arena holding this record or, for a node of its own, the arena of its
    // parsed records (null until it parses). Only the texts of an arena record find it there.
    XmlArena* m_pArena = nullptr;

    // The arena holding this record, null for a node of its own.
    XmlArena* Home() const { return m_InArena ? m_pArena : nullptr; }
    XmlArena* TreeArena() const { return m_pArena; }
    XmlArena* MakeTreeArena() { return m_pArena ? m_pArena : MakeOwnArena(); }
    XmlArena* MakeOwnArena();
    // True when the arena of this node's tree owns the record in its place in this node's list.
    bool KeepsInTree(const XmlNode* child) const;
    bool KeepsInTree(const XmlAttribute* attribute) const;
    void Attach(XmlNode* child);
    void Attach(XmlAttribute* attribute);
    void Release(XmlNode* child);          // taken out of the list: becomes the caller's
    void Release(XmlAttribute* attribute); // taken out of the list: becomes the caller's
    // A record of this node's tree, as a parse makes it for a child of this node.
    XmlNode* NewChildRecord() { return MakeTreeArena()->Make<XmlNode>(this); }
    friend class XmlArena;

    // Clears the node for a parse and gives the arena that keeps the parsed text.
    XmlArena* PrepareLoad();
    const char16_t* LoadDocumentSource(XmlDocument* document, const char16_t* text,
                                       const char16_t* end, XmlParseOptions& options);
    const char16_t* LoadElement(const char16_t* text, const char16_t* end,
                                XmlParseOptions& options);
    struct StartResult {
        bool open;           // the start tag is done and the content follows at p
        const char16_t* p;   // when not open: this node's whole result
        const char16_t* tag; // the "<" of the start tag, when one was found
    };
    // The rare cases of a start tag, out of line: a node that still holds a parse is cleared
    // (giving the tree's arena); the tag is looked for past text, instructions and comments
    // (open with p at its "<" when one is found, else this node's whole result).
    XmlArena* ClearForStart();
    StartResult FindStartTag(const char16_t* p, const char16_t* end, XmlParseOptions& options);
    // An end tag that is not just "</" this node's name ">": blanks, another name, no end.
    // done tells whether this node's element ends there (with p its result).
    struct EndTag {
        const char16_t* p;
        bool done;
    };
    EndTag FinishEndTag(const char16_t* p, const char16_t* end, XmlParseOptions& options);
    // The steps below take home, this node's Home(), and tree, the arena of the parse's records.
    // LoadStartTag parses into a node whose child and attribute lists are empty; blankValue tells
    // whether its value is blank (a record the loop makes has none), so that text may fill it.
    inline StartResult LoadStartTag(const char16_t* p, const char16_t* end,
                                    XmlParseOptions& options, XmlArena* home, XmlArena* tree,
                                    bool blankValue);
    // Inline steps of the element loop, defined with the parser.
    [[gnu::always_inline]] inline const char16_t*
    LoadText(const char16_t* p, const char16_t* end, XmlParseOptions& options, XmlArena* home);
    // The attributes of a start tag, or of an instruction (which has no ">" or "/" to end at).
    template <bool kInstruction>
    const char16_t* LoadAttributeList(const char16_t* p, const char16_t* end,
                                      XmlParseOptions& options, XmlArena* home, XmlArena* tree);
    const char16_t* LoadSpecial(const char16_t* p, const char16_t* end, XmlParseOptions& options,
                                bool comment);
    // The last value of an arena record that a parse found blank. The texts of an arena are never
    // rewritten while it parses, so a value that still is that text is blank.
    struct KnownBlank {
        const char16_t* data = nullptr;
        size_t size = 0;
    };
    // After a child parse ended at p: sub-steps 3 to 5 of the child loop. Sets done and returns
    // this node's result when the element ends, else the position of the next child parse.
    // capacity is the first capacity to give the child list.
    [[gnu::always_inline]] inline const char16_t*
    FinishChild(XmlNode* child, const char16_t* p, const char16_t* end, XmlParseOptions& options,
                size_t capacity, bool& done, XmlArena* home, KnownBlank& blank);
};

static_assert(alignof(XmlNode) <= XmlArena::kAlign);
static_assert(sizeof(XmlNode) <= 9 * sizeof(void*), "the node's small fields are in its texts");
static_assert(alignof(XmlAttribute) <= XmlArena::kAlign);
