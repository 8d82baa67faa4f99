#include "xml/XmlNode.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>

namespace {

bool NameIs(const std::u16string& name, const char16_t* wanted) {
    return wanted && name == wanted;
}

template <typename T> T* At(const std::vector<std::unique_ptr<T>>& list, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return nullptr;
    return list[static_cast<size_t>(index)].get();
}

template <typename T> int32_t PosOf(const std::vector<std::unique_ptr<T>>& list, const T* item) {
    auto it =
        std::find_if(list.begin(), list.end(), [item](const auto& p) { return p.get() == item; });
    return static_cast<int32_t>(it - list.begin());
}

} // namespace

XmlNode::~XmlNode() {
    Clear();
}

void XmlNode::Clear() {
    // Without recursion, so that a deep tree cannot exhaust the stack: each node's children are
    // moved to a work list before the node itself is deleted.
    // They are deleted in document order, which is the order a parse made them in memory.
    // This runs in the destructor, so it must not throw: when the work list cannot grow, what is
    // left goes by recursion. A child already moved to the list leaves an empty slot behind.
    m_Attributes.clear();
    if (m_Children.empty())
        return;
    std::vector<std::unique_ptr<XmlNode>> pending;
    try {
        pending.reserve(m_Children.size());
        for (auto it = m_Children.rbegin(); it != m_Children.rend(); ++it) {
            if (*it)
                pending.push_back(std::move(*it));
        }
        m_Children.clear();
        while (!pending.empty()) {
            std::unique_ptr<XmlNode> node = std::move(pending.back());
            pending.pop_back();
            for (auto it = node->m_Children.rbegin(); it != node->m_Children.rend(); ++it) {
                if (*it)
                    pending.push_back(std::move(*it));
            }
            node->m_Children.clear();
        }
    } catch (const std::bad_alloc&) {
        // No memory for the work list: each node left deletes its own children.
    }
    m_Children.clear();
}

XmlNode* XmlNode::GetRoot() const {
    for (const auto& child : m_Children) {
        if (child->m_Type == XML_NODE_ELEMENT)
            return child.get();
    }
    return nullptr;
}

XmlAttribute* XmlNode::GetAttr(const char16_t* name) const {
    for (const auto& attr : m_Attributes) {
        if (NameIs(attr->m_Name, name))
            return attr.get();
    }
    return nullptr;
}

const char16_t* XmlNode::GetAttrValue(const char16_t* name) const {
    const XmlAttribute* attr = GetAttr(name);
    return attr ? attr->m_Value.c_str() : nullptr;
}

std::vector<XmlAttribute*> XmlNode::GetAttrs(const char16_t* name) const {
    std::vector<XmlAttribute*> result;
    for (const auto& attr : m_Attributes) {
        if (NameIs(attr->m_Name, name))
            result.push_back(attr.get());
    }
    return result;
}

XmlAttribute* XmlNode::GetAttrAt(int32_t index) const {
    return At(m_Attributes, index);
}

XmlNode* XmlNode::GetChild(const char16_t* name) const {
    for (const auto& child : m_Children) {
        if (NameIs(child->m_Name, name))
            return child.get();
    }
    return nullptr;
}

const char16_t* XmlNode::GetChildValue(const char16_t* name) const {
    const XmlNode* child = GetChild(name);
    return child ? child->m_Value.c_str() : nullptr;
}

std::vector<XmlNode*> XmlNode::GetChildren(const char16_t* name) const {
    std::vector<XmlNode*> result;
    for (const auto& child : m_Children) {
        if (NameIs(child->m_Name, name))
            result.push_back(child.get());
    }
    return result;
}

std::vector<XmlNode*> XmlNode::GetChildren() const {
    std::vector<XmlNode*> result;
    result.reserve(m_Children.size());
    for (const auto& child : m_Children)
        result.push_back(child.get());
    return result;
}

XmlAttribute* XmlNode::GetChildAttr(const char16_t* childName, const char16_t* attrName) const {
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
    auto node = std::make_unique<XmlNode>();
    if (name)
        node->m_Name = name;
    if (value)
        node->m_Value = value;
    return node;
}

XmlNode* XmlNode::AppendChild(std::unique_ptr<XmlNode> node) {
    if (!node || node.get() == this)
        return nullptr;
    node->m_pParent = this;
    node->m_pDocument = m_pDocument;
    m_Children.push_back(std::move(node));
    return m_Children.back().get();
}

XmlNode* XmlNode::AppendChild(const char16_t* name, const char16_t* value) {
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
    std::unique_ptr<XmlNode> detached = std::move(m_Children[pos]);
    m_Children.erase(m_Children.begin() + static_cast<std::ptrdiff_t>(pos));
    return detached;
}

void XmlNode::CopyNode(const XmlNode& source) {
    if (&source == this)
        return;
    // The attributes are copied before this node is cleared: the source may lie in its subtree.
    std::vector<std::unique_ptr<XmlAttribute>> attributes;
    attributes.reserve(source.m_Attributes.size());
    for (const auto& attr : source.m_Attributes)
        attributes.push_back(CreateAttr(attr->m_Name.c_str(), attr->m_Value.c_str()));
    std::u16string name = source.m_Name;
    std::u16string value = source.m_Value;
    XmlNode* parent = source.m_pParent;
    XmlDocument* document = source.m_pDocument;
    const XmlNodeType type = source.m_Type;
    Clear();
    m_Name = std::move(name);
    m_Value = std::move(value);
    m_Type = type;
    m_pParent = parent;
    m_pDocument = document;
    for (auto& attr : attributes)
        AppendAttr(std::move(attr));
}

void XmlNode::CopyBranch(const XmlNode& source) {
    // The whole copy is built first: the source may be this node or lie in its subtree, which is
    // cleared before the copy is taken over. An explicit work list keeps depth off the stack.
    auto top = std::make_unique<XmlNode>();
    top->CopyNode(source);
    struct Pending {
        const XmlNode* from;
        XmlNode* to;
    };
    std::vector<Pending> work{{&source, top.get()}};
    while (!work.empty()) {
        const Pending item = work.back();
        work.pop_back();
        for (const auto& child : item.from->m_Children) {
            auto copy = std::make_unique<XmlNode>();
            copy->CopyNode(*child);
            XmlNode* appended = item.to->AppendChild(std::move(copy));
            work.push_back({child.get(), appended});
        }
    }
    Clear();
    m_Name = std::move(top->m_Name);
    m_Value = std::move(top->m_Value);
    m_Type = top->m_Type;
    m_pParent = top->m_pParent;
    m_pDocument = top->m_pDocument;
    for (auto& attr : top->m_Attributes)
        AppendAttr(std::move(attr));
    top->m_Attributes.clear();
    for (auto& child : top->m_Children)
        AppendChild(std::move(child));
    top->m_Children.clear();
}

XmlNode* XmlNode::AppendChildBranch(const XmlNode& source) {
    auto copy = std::make_unique<XmlNode>();
    copy->CopyBranch(source);
    return AppendChild(std::move(copy));
}

std::unique_ptr<XmlAttribute> XmlNode::CreateAttr(const char16_t* name, const char16_t* value) {
    auto attr = std::make_unique<XmlAttribute>();
    if (name)
        attr->m_Name = name;
    if (value)
        attr->m_Value = value;
    return attr;
}

XmlAttribute* XmlNode::AppendAttr(std::unique_ptr<XmlAttribute> attribute) {
    if (!attribute)
        return nullptr;
    attribute->m_pParent = this;
    m_Attributes.push_back(std::move(attribute));
    return m_Attributes.back().get();
}

XmlAttribute* XmlNode::AppendAttr(const char16_t* name, const char16_t* value) {
    return AppendAttr(CreateAttr(name, value));
}

int32_t XmlNode::FindAttrPos(const XmlAttribute* attribute) const {
    return PosOf(m_Attributes, attribute);
}

bool XmlNode::RemoveAttr(XmlAttribute* attribute) {
    return DetachAttr(attribute) != nullptr;
}

std::unique_ptr<XmlAttribute> XmlNode::DetachAttr(XmlAttribute* attribute) {
    const auto pos = static_cast<size_t>(FindAttrPos(attribute));
    if (!attribute || pos >= m_Attributes.size())
        return nullptr;
    std::unique_ptr<XmlAttribute> detached = std::move(m_Attributes[pos]);
    m_Attributes.erase(m_Attributes.begin() + static_cast<std::ptrdiff_t>(pos));
    return detached;
}

XmlNode* XmlNode::Find(const char16_t* name) const {
    // Depth first in document order, with an explicit stack so that depth costs no recursion.
    std::vector<const XmlNode*> work;
    for (auto it = m_Children.rbegin(); it != m_Children.rend(); ++it)
        work.push_back(it->get());
    while (!work.empty()) {
        const XmlNode* node = work.back();
        work.pop_back();
        if (NameIs(node->m_Name, name))
            return const_cast<XmlNode*>(node);
        for (auto it = node->m_Children.rbegin(); it != node->m_Children.rend(); ++it)
            work.push_back(it->get());
    }
    return nullptr;
}
