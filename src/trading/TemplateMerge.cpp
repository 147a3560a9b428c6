/*
 * Brings the account document in line with a downloaded template, in two separately saved stages.
 * First the portfolio catalogue: groups and items are matched by their Name attribute. New ones
 * are copied in, vanished ones are deleted, and kept items take the template's Demo, RealModel and
 * DemoModel while keeping their leverages. Then each account found by name among the template's
 * Accounts gains the elements it lacks, takes every value marked "Replace::", and gets a default
 * MaxLeverage if it has none. The helper-program list is handed over before both stages, and any
 * exception from that is swallowed.
 */
#include "trading/TemplateMerge.h"

#include "base/AkUnit.h"
#include "documents/DocumentNodes.h"
#include "documents/XmlFile.h"

#include <array>
#include <exception>

namespace {

// The prefix that tells a template value to overwrite the account's value. TemplateValue cuts at
// the first "::" of any kind.
const std::string kReplaceMarker = "Replace::";

bool HasNamedChild(pugi::xml_node parent, const std::string& name)
{
    return static_cast<bool>(FindChildByName(parent, name));
}

// Deletes, last to first, every child whose Name the template does not carry.
void DropChildrenMissingFrom(pugi::xml_node target, pugi::xml_node templateParent)
{
    // The children are listed before any removal, so deleting a node cannot disturb the walk over
    // its siblings.
    std::vector<pugi::xml_node> children = ChildElements(target);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (!HasNamedChild(templateParent, AttributeValue(*it, "Name"))) target.remove_child(*it);
}

void MergeItemAttributes(pugi::xml_node item, pugi::xml_node templateItem)
{
    // These three always follow the template: a template item without Demo removes Demo from the
    // account's item.
    static const std::array<const char*, 3> copied = {"Demo", "RealModel", "DemoModel"};
    for (const char* name : copied) {
        pugi::xml_attribute source = templateItem.attribute(name);
        if (source) SetAttributeValue(item, name, source.value());
        else item.remove_attribute(name);
    }
    // Other attributes are only added when missing, so the account's own values of them are kept.
    for (pugi::xml_attribute attribute : templateItem.attributes())
        if (!item.attribute(attribute.name())) item.append_attribute(attribute.name()).set_value(attribute.value());
}

// Each child of the template meets its namesake (by Name) through `merge`,
// or is copied in; children the template no longer has are dropped.
void MergeChildrenByName(pugi::xml_node target, pugi::xml_node templateNode,
                         void (*merge)(pugi::xml_node, pugi::xml_node))
{
    for (pugi::xml_node templateChild : ChildElements(templateNode)) {
        pugi::xml_node child = FindChildByName(target, AttributeValue(templateChild, "Name"));
        if (child) merge(child, templateChild);
        else target.append_copy(templateChild);
    }
    // Runs after the appends, so children just copied in carry template names and survive.
    DropChildrenMissingFrom(target, templateNode);
}

void MergeGroup(pugi::xml_node group, pugi::xml_node templateGroup)
{
    MergeChildrenByName(group, templateGroup, MergeItemAttributes);
}

// Only marked attributes overwrite, stored without their prefix: Slippage="Replace::3" sets "3".
// Unmarked template attributes are not added to an existing element.
void ApplyMarkedAttributes(pugi::xml_node target, pugi::xml_node source)
{
    for (pugi::xml_attribute attribute : source.attributes()) {
        const std::string value = attribute.value();
        if (value.find(kReplaceMarker) != std::string::npos)
            SetAttributeValue(target, attribute.name(), TemplateValue(value));
    }
}

// An element the account lacks arrives with its value unmarked; one with
// child elements of its own is copied as it stands, minus the markers.
void AppendTemplateChild(pugi::xml_node account, pugi::xml_node child)
{
    // The copy keeps the template's attributes as they are. For a leaf, marked ones are then
    // rewritten without the prefix, and unmarked ones stay as copied.
    pugi::xml_node copy = account.append_copy(child);
    if (!ChildElements(child).empty()) {
        RemoveReplaceMarkers(copy);
        return;
    }
    // "Replace::10" is stored as "10", while "10" stays "10".
    SetNodeText(copy, TemplateValue(NodeText(child)));
    ApplyMarkedAttributes(copy, child);
}

void MergeTemplateChild(pugi::xml_node account, pugi::xml_node child)
{
    // Elements match by name, ignoring case. Unmarked template text leaves the account's value
    // alone, and elements with children only receive marked attributes.
    pugi::xml_node existing = FindChildElementNoCase(account, child.name());
    if (!existing) {
        AppendTemplateChild(account, child);
        return;
    }
    if (IsTextElement(child) && NodeText(child).find(kReplaceMarker) != std::string::npos)
        SetNodeText(existing, TemplateValue(NodeText(child)));
    ApplyMarkedAttributes(existing, child);
}

void OfferHelperList(const HelperProgramUpdate& updateHelpers, const pugi::xml_document& accountTemplate)
{
    // Without a callback the list is not offered. A missing Bin gives the callback an empty node.
    if (!updateHelpers) return;
    try {
        updateHelpers(accountTemplate.document_element().child("Bin"));
    } catch (const std::exception&) {
        // The helper programs are refreshed again at the next fetch.
    }
}

} // namespace

void MergePortfolio(pugi::xml_node accountPortfolio, pugi::xml_node templatePortfolio)
{
    MergeChildrenByName(accountPortfolio, templatePortfolio, MergeGroup);
}

void MergeTemplateEntry(pugi::xml_node account, pugi::xml_node templateEntry)
{
    for (pugi::xml_node child : ChildElements(templateEntry)) MergeTemplateChild(account, child);
    // Runs after the entry's elements, so a MaxLeverage the template supplies takes precedence
    // over the default.
    EnsureMaxLeverage(account);
}

void EnsureMaxLeverage(pugi::xml_node account)
{
    // An existing MaxLeverage is left as it is, even when empty. The default goes right after
    // MaxLotSize, or at the end without one.
    if (account.child("MaxLeverage")) return;
    pugi::xml_node after = account.child("MaxLotSize");
    pugi::xml_node limit = after ? account.insert_child_after("MaxLeverage", after) : account.append_child("MaxLeverage");
    SetNodeText(limit, "25");
}

std::string TemplateValue(const std::string& text)
{
    // "Replace::5" gives "5", "a::b::c" gives "b::c", and "5" stays "5".
    const size_t separator = text.find("::");
    return separator == std::string::npos ? text : text.substr(separator + 2);
}

void RemoveReplaceMarkers(pugi::xml_node element)
{
    for (pugi::xml_attribute attribute : element.attributes())
        attribute.set_value(ReplaceAll(attribute.value(), kReplaceMarker, "").c_str());
    if (IsTextElement(element)) {
        SetNodeText(element, ReplaceAll(NodeText(element), kReplaceMarker, ""));
        return;
    }
    // Recursion stops at text elements and goes down through every element that has children.
    for (pugi::xml_node child : ChildElements(element)) RemoveReplaceMarkers(child);
}

pugi::xml_node TemplateAccounts(const pugi::xml_document& accountTemplate)
{
    return accountTemplate.document_element().child("Accounts");
}

// The portfolio is saved before the accounts are merged, so a failed second save leaves the
// portfolio change on disk. No failure line is logged here.
bool MergeAccountTemplate(const HelperProgramUpdate& updateHelpers, const OperationLog& log,
                          const std::string& accountPath, const std::string& templatePath)
{
    log("最新の業者リスト、ポートフォリオリスト、Version情報を取得します...");
    pugi::xml_document doc;
    pugi::xml_document accountTemplate;
    if (!LoadAccountDocument(doc, accountPath) || !LoadXmlFile(templatePath, accountTemplate)) return false;
    OfferHelperList(updateHelpers, accountTemplate);

    // A template without a catalogue would wipe every portfolio and leverage.
    pugi::xml_node templatePortfolio = accountTemplate.document_element().child("Portfolio");
    // Checked after OfferHelperList, so the helper list is still offered from such a template.
    if (!templatePortfolio) return false;
    MergePortfolio(PortfolioElement(doc), templatePortfolio);
    if (!SaveAccountDocument(doc, accountPath)) return false;

    pugi::xml_node entries = TemplateAccounts(accountTemplate);
    for (pugi::xml_node account : AccountElements(doc)) {
        // Accounts whose name has no template entry are untouched, and they get no default
        // MaxLeverage either.
        pugi::xml_node entry = FindChildByName(entries, AccountName(account));
        if (entry) MergeTemplateEntry(account, entry);
    }
    if (!SaveAccountDocument(doc, accountPath)) return false;
    log("取得に成功しました");
    return true;
}
