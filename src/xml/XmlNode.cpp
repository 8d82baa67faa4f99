/*
 * Implements the ownership, lookup, editing and copying of nodes in a tree whose records may lie
 * in an arena or on the heap. A record in a list is either kept by the tree's arena or owned
 * through its pointer, and KeepsInTree tells which. Attach and Release move a record between these
 * states as it enters or leaves a list, and Clear and the deletes act on the same state. Copies
 * are built as heap records and then go through the same append calls as other new nodes. Walks
 * that can go deep use explicit work lists instead of recursion.
 */
#include "xml/XmlNode.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>

#include "xml/XmlDocument.h"

namespace {

// Exact comparison with a NUL-terminated name, without measuring it first.
bool NameIs(const XmlString& name, const char16_t* wanted) {
    // A null name matches nothing, so the lookups given one come back empty.
    if (!wanted)
        return false;
    const char16_t* d = name.data();
    const size_t n = name.size();
    for (size_t i = 0; i < n; ++i) {
        // The end of wanted is tested at each step, so a shorter wanted is never read past its
        // NUL: for name "ab" and wanted "a", the loop stops at index 1.
        if (wanted[i] == 0 || d[i] != wanted[i])
            return false;
    }
    // Every character of name matched; wanted must end here too, or "ab" would match "abc".
    return wanted[n] == 0;
}

template <typename T> T* At(const XmlList<T>& list, int32_t index) {
    // Negative indexes are turned away before the cast, which would make them huge.
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return nullptr;
    return list[static_cast<size_t>(index)];
}

// Gives the list's size when the item is absent, which the detach methods test for. An empty list
// without a block has null for both ends and gives 0.
template <typename T> int32_t PosOf(const XmlList<T>& list, const T* item) {
    const auto it = std::find(list.begin(), list.end(), item);
    return static_cast<int32_t>(it - list.begin());
}

} // namespace

void XmlNode::operator delete(XmlNode* p, std::destroying_delete_t) {
    // The arena and the flag are read first because the destructor ends the life of the members
    // that hold them.
    XmlArena* home = p->Home();
    const bool independent = p->m_Independent;
    // The destructor is not virtual, so the flag picks the document's own; otherwise its extra
    // members would not be destroyed.
    if (p->m_IsDocument)
        static_cast<XmlDocument*>(p)->~XmlDocument();
    else
        p->~XmlNode();
    // A heap record is freed, an independent arena record gives up the reference it took when
    // detached, and a record still in its tree needs neither.
    if (!home)
        ::operator delete(p);
    else if (independent)
        XmlArena::Release(home); // after the record is gone: its storage may go with the arena
}

void* XmlNode::operator new(size_t size) {
    return ::operator new(size);
}

void XmlNode::operator delete(void* p) {
    ::operator delete(p);
}

XmlNode::~XmlNode() {
    // Clear must come before the list blocks are freed, since it walks them to find the records to
    // delete. For a node of its own it also lets the arena go, which does not change Home(): that
    // is null for such a node throughout.
    Clear();
    m_Children.Free(Home());
    m_Attributes.Free(Home());
}

bool XmlNode::KeepsInTree(const XmlNode* child) const {
    // The m_InArena test matters when neither node has parsed anything: both arena pointers are
    // then null and equal, though the child is a heap record that must be deleted.
    return child->m_InArena && child->m_pArena == TreeArena() && !child->m_Independent;
}

bool XmlNode::KeepsInTree(const XmlAttribute* attribute) const {
    // The null test keeps a heap attribute in a node without an arena from passing as an arena
    // record, as null would equal null.
    return attribute->m_pHome && attribute->m_pHome == TreeArena() && !attribute->m_Independent;
}

XmlArena* XmlNode::MakeOwnArena() {
    // Clear gives this arena up again; it does so only for a node of its own, where m_pArena is
    // not the record's home.
    m_pArena = new XmlArena();
    return m_pArena;
}

// Called once the child is in the list. In a node of its own, a foreign child needs nothing more:
// its pointer in the list is the ownership, and Clear deletes it.
void XmlNode::Attach(XmlNode* child) {
    XmlArena* tree = TreeArena();
    if (child->m_InArena && child->m_pArena == tree && child->m_Independent) {
        child->m_Independent = false; // back in its tree: the tree's holder keeps the arena
        XmlArena::Release(tree);
    } else if (!KeepsInTree(child) && m_InArena) {
        m_pArena->Adopt(child);
    }
}

void XmlNode::Attach(XmlAttribute* attribute) {
    XmlArena* tree = TreeArena();
    if (attribute->m_pHome && attribute->m_pHome == tree && attribute->m_Independent) {
        attribute->m_Independent = false;
        XmlArena::Release(tree);
    } else if (!KeepsInTree(attribute) && m_InArena) {
        m_pArena->Adopt(attribute);
    }
}

void XmlNode::Release(XmlNode* child) {
    // The test must precede the flag, as setting m_Independent makes it false. The added reference
    // lets the record outlive the rest of its tree until it is deleted or attached there again.
    if (KeepsInTree(child)) {
        child->m_Independent = true;
        child->m_pArena->AddRef();
    } else if (m_InArena) {
        // Undoes the adoption made by Attach, so that the arena and the new holder do not both own
        // the child.
        m_pArena->Disown(child);
    }
}

void XmlNode::Release(XmlAttribute* attribute) {
    if (KeepsInTree(attribute)) {
        attribute->m_Independent = true;
        attribute->m_pHome->AddRef();
    } else if (m_InArena) {
        m_pArena->Disown(attribute);
    }
}

void XmlNode::Clear() {
    // Records the tree's arena owns go with the arena; the others are deleted here. Without
    // recursion, so that a deep tree cannot exhaust the stack: each node's owned children are
    // moved to a work list before the node itself is deleted.
    // This runs in the destructor, so it must not throw: when the work list cannot grow, the node
    // is deleted at once and its own Clear takes its children (by recursion).
    for (XmlAttribute* attr : m_Attributes) {
        if (!KeepsInTree(attr)) {
            Release(attr);
            delete attr;
        }
    }
    // The pointers just deleted must leave the list; its block stays for later use.
    m_Attributes.Truncate();
    std::vector<XmlNode*> pending;
    auto take = [&pending](XmlNode* node) {
        try {
            pending.push_back(node);
        } catch (const std::bad_alloc&) {
            delete node;
        }
    };
    for (XmlNode* child : m_Children) {
        if (!KeepsInTree(child)) {
            Release(child);
            take(child);
        }
    }
    m_Children.Truncate();
    while (!pending.empty()) {
        XmlNode* node = pending.back();
        pending.pop_back();
        for (XmlNode* child : node->m_Children) {
            if (!node->KeepsInTree(child)) {
                node->Release(child);
                take(child);
            }
        }
        // Emptied before the delete, because the node's own Clear would otherwise delete the
        // children that are already on the work list.
        node->m_Children.Truncate();
        delete node;
    }
    // Done last, since the kept records lie in this arena and KeepsInTree compares against it. An
    // arena record skips this step: its m_pArena is its home, and the storage of its dropped
    // children stays until that arena goes. The null lets a later parse make a new arena.
    if (!m_InArena && m_pArena) {
        XmlArena::Release(m_pArena);
        m_pArena = nullptr;
    }
}

XmlNode* XmlNode::GetRoot() const {
    for (XmlNode* child : m_Children) {
        // Instructions and comments before the root share the child list, so the type decides and
        // not the position.
        if (child->m_Type == XML_NODE_ELEMENT)
            return child;
    }
    return nullptr;
}

XmlAttribute* XmlNode::GetAttr(const char16_t* name) const {
    for (XmlAttribute* attr : m_Attributes) {
        if (NameIs(attr->m_Name, name))
            return attr;
    }
    return nullptr;
}

const char16_t* XmlNode::GetAttrValue(const char16_t* name) const {
    const XmlAttribute* attr = GetAttr(name);
    return attr ? attr->m_Value.c_str() : nullptr;
}

std::vector<XmlAttribute*> XmlNode::GetAttrs(const char16_t* name) const {
    std::vector<XmlAttribute*> result;
    for (XmlAttribute* attr : m_Attributes) {
        if (NameIs(attr->m_Name, name))
            result.push_back(attr);
    }
    return result;
}

XmlAttribute* XmlNode::GetAttrAt(int32_t index) const {
    return At(m_Attributes, index);
}

XmlNode* XmlNode::GetChild(const char16_t* name) const {
    for (XmlNode* child : m_Children) {
        if (NameIs(child->m_Name, name))
            return child;
    }
    return nullptr;
}

const char16_t* XmlNode::GetChildValue(const char16_t* name) const {
    const XmlNode* child = GetChild(name);
    return child ? child->m_Value.c_str() : nullptr;
}

std::vector<XmlNode*> XmlNode::GetChildren(const char16_t* name) const {
    std::vector<XmlNode*> result;
    for (XmlNode* child : m_Children) {
        if (NameIs(child->m_Name, name))
            result.push_back(child);
    }
    return result;
}

// The vector is a snapshot of the list: a caller can append or detach children while walking it,
// though the nodes still belong to the tree.
std::vector<XmlNode*> XmlNode::GetChildren() const {
    return std::vector<XmlNode*>(m_Children.begin(), m_Children.end());
}

XmlAttribute* XmlNode::GetChildAttr(const char16_t* childName, const char16_t* attrName) const {
    // Only the first child of that name is searched. When two children share the name and just the
    // second has the attribute, the result is null.
    const XmlNode* child = GetChild(childName);
    return child ? child->GetAttr(attrName) : nullptr;
}

const char16_t* XmlNode::GetChildAttrValue(const char16_t* childName,
                                           const char16_t* attrName) const {
    const XmlAttribute* attr = GetChildAttr(childName, attrName);
    return attr ? attr->m_Value.c_str() : nullptr;
}

int32_t XmlNode::GetChildCount() const {
    return static_cast<int32_t>(m_Children.size());
}

XmlNode* XmlNode::GetChildAt(int32_t index) const {
    return At(m_Children, index);
}

std::unique_ptr<XmlNode> XmlNode::CreateNode(const char16_t* name, const char16_t* value) {
    std::unique_ptr<XmlNode> node(new XmlNode());
    node->m_Name = name;
    node->m_Value = value;
    return node;
}

XmlNode* XmlNode::AppendChild(std::unique_ptr<XmlNode> node) {
    if (!node || node.get() == this)
        return nullptr;
    XmlNode* child = node.get();
    m_Children.Push(child, Home()); // may throw: the caller still holds the node then
    node.release();
    Attach(child);
    child->m_pParent = this;
    child->m_pDocument = m_pDocument;
    return child;
}

XmlNode* XmlNode::AppendChild(const char16_t* name, const char16_t* value) {
    // The new node is a heap record; when this node lies in an arena, Attach has the arena adopt
    // it.
    return AppendChild(CreateNode(name, value));
}

int32_t XmlNode::FindChildPos(const XmlNode* node) const {
    return PosOf(m_Children, node);
}

bool XmlNode::RemoveChild(XmlNode* node) {
    return DetachChild(node) != nullptr; // the detached subtree is deleted here
}

std::unique_ptr<XmlNode> XmlNode::DetachChild(XmlNode* node) {
    const auto pos = static_cast<size_t>(FindChildPos(node));
    if (!node || pos >= m_Children.size())
        return nullptr;
    // Ownership is settled before the pointer is wrapped: deleting the result then gives back an
    // arena reference or frees a heap record, whichever fits.
    Release(node);
    m_Children.Erase(pos);
    return std::unique_ptr<XmlNode>(node);
}

// Takes over the node itself without its children; the children this node had are deleted. Copying
// a node onto itself changes nothing, so its children stay.
void XmlNode::CopyNode(const XmlNode& source) {
    if (&source == this)
        return;
    // The attributes are copied before this node is cleared: the source may lie in its subtree.
    std::vector<std::unique_ptr<XmlAttribute>> attributes;
    attributes.reserve(source.m_Attributes.size());
    for (const XmlAttribute* attr : source.m_Attributes) {
        std::unique_ptr<XmlAttribute> copy(new XmlAttribute());
        copy->m_Name = attr->m_Name;
        copy->m_Value = attr->m_Value;
        attributes.push_back(std::move(copy));
    }
    // Texts, pointers and type are also taken out first, as Clear may delete source. Nothing below
    // it reads source.
    std::u16string name = source.m_Name;
    std::u16string value = source.m_Value;
    XmlNode* parent = source.m_pParent;
    XmlDocument* document = source.m_pDocument;
    const XmlNodeType type = source.m_Type;
    Clear();
    m_Name = name;
    m_Value = value;
    m_Type = type;
    m_pParent = parent;
    m_pDocument = document;
    for (auto& attr : attributes)
        AppendAttr(std::move(attr));
}

void XmlNode::CopyBranch(const XmlNode& source) {
    // The whole copy is built first: the source may be this node or lie in its subtree, which is
    // cleared before the copy is taken over. An explicit work list keeps depth off the stack.
    std::unique_ptr<XmlNode> top(new XmlNode());
    top->CopyNode(source);
    struct Pending {
        const XmlNode* from;
        XmlNode* to;
    };
    std::vector<Pending> work{{&source, top.get()}};
    while (!work.empty()) {
        // Taken by value, because the pop and the pushes below would leave a reference into the
        // vector dangling.
        const Pending item = work.back();
        work.pop_back();
        for (const XmlNode* child : item.from->m_Children) {
            std::unique_ptr<XmlNode> copy(new XmlNode());
            copy->CopyNode(*child);
            XmlNode* appended = item.to->AppendChild(std::move(copy));
            // The siblings of one parent are appended in a single pass and keep their order, even
            // though the parents themselves are visited last in, first out.
            work.push_back({child, appended});
        }
    }
    // From here on source may be gone, so everything is read from top.
    Clear();
    m_Name = top->m_Name;
    m_Value = top->m_Value;
    m_Type = top->m_Type;
    m_pParent = top->m_pParent;
    m_pDocument = top->m_pDocument;
    // The copies are heap records of top's lists; each is handed over, then top lets go of it.
    for (size_t i = 0; i < top->m_Attributes.size(); ++i)
        AppendAttr(std::unique_ptr<XmlAttribute>(top->m_Attributes[i]));
    top->m_Attributes.Truncate();
    // AppendChild also points each child's m_pParent at this node; until now it named top, which
    // goes away on return.
    for (size_t i = 0; i < top->m_Children.size(); ++i)
        AppendChild(std::unique_ptr<XmlNode>(top->m_Children[i]));
    top->m_Children.Truncate();
}

// The copy is finished before it is attached, so source may be this node or one above it: a node
// with two children given itself gains a third child, which holds copies of the first two.
XmlNode* XmlNode::AppendChildBranch(const XmlNode& source) {
    std::unique_ptr<XmlNode> copy(new XmlNode());
    copy->CopyBranch(source);
    return AppendChild(std::move(copy));
}

std::unique_ptr<XmlAttribute> XmlNode::CreateAttr(const char16_t* name, const char16_t* value) {
    std::unique_ptr<XmlAttribute> attr(new XmlAttribute());
    attr->m_Name = name;
    attr->m_Value = value;
    return attr;
}

XmlAttribute* XmlNode::AppendAttr(std::unique_ptr<XmlAttribute> attribute) {
    if (!attribute)
        return nullptr;
    XmlAttribute* attr = attribute.get();
    // The push precedes the release, so when the list cannot grow the attribute still belongs to
    // the unique_ptr and is destroyed with it.
    m_Attributes.Push(attr, Home());
    attribute.release();
    Attach(attr);
    attr->m_pParent = this;
    return attr;
}

XmlAttribute* XmlNode::AppendAttr(const char16_t* name, const char16_t* value) {
    return AppendAttr(CreateAttr(name, value));
}

int32_t XmlNode::FindAttrPos(const XmlAttribute* attribute) const {
    return PosOf(m_Attributes, attribute);
}

bool XmlNode::RemoveAttr(XmlAttribute* attribute) {
    // The temporary pointer deletes the attribute at the end of this statement; an attribute that
    // is not in the list gives false and is left alone.
    return DetachAttr(attribute) != nullptr;
}

std::unique_ptr<XmlAttribute> XmlNode::DetachAttr(XmlAttribute* attribute) {
    const auto pos = static_cast<size_t>(FindAttrPos(attribute));
    if (!attribute || pos >= m_Attributes.size())
        return nullptr;
    Release(attribute);
    m_Attributes.Erase(pos);
    return std::unique_ptr<XmlAttribute>(attribute);
}

XmlNode* XmlNode::Find(const char16_t* name) const {
    // Depth first in document order, with an explicit stack so that depth costs no recursion.
    std::vector<const XmlNode*> work(m_Children.size());
    // Reversed, so that the first child is on top of the stack. For children a and c, with b
    // inside a, the stack goes from c, a to c, b and then c, which visits a, b, c.
    std::reverse_copy(m_Children.begin(), m_Children.end(), work.begin());
    while (!work.empty()) {
        const XmlNode* node = work.back();
        work.pop_back();
        if (NameIs(node->m_Name, name))
            return const_cast<XmlNode*>(node);
        // Counting down from size to 1 and reading i - 1 keeps the unsigned index from wrapping
        // below zero.
        for (size_t i = node->m_Children.size(); i > 0; --i)
            work.push_back(node->m_Children[i - 1]);
    }
    return nullptr;
}
