/*
 * Loads a signal document and decides whether it may be traded, then offers small readers over the
 * same tree. InspectSignalFile returns the first defect it finds: an unreadable file or missing
 * root, then a missing HoldPositionSummary, then a slot rule breach found by FirstSlotRuleBreach.
 * Pairs are the summary's child elements and systems are each pair's child elements, read in
 * document order. SignalStrength builds on UseSystemCountOf and PositionCountOf, which throw when
 * an attribute is not an integer.
 */
#include "documents/SignalDocument.h"

#include "base/AkUnit.h"
#include "documents/DocumentNodes.h"
#include "documents/DocumentValues.h"
#include "documents/XmlFile.h"

bool LoadSignalDocument(const std::string& path, pugi::xml_document& doc)
{
    return LoadXmlFile(path, doc);
}

SignalDefect InspectSignalFile(const std::string& path)
{
    pugi::xml_document signal;
    if (!LoadSignalDocument(path, signal) || !signal.document_element())
        return SignalDefect::Unreadable;
    // child() only looks the node up, so a missing summary is reported here rather than read as an
    // empty one.
    const pugi::xml_node summary = signal.document_element().child("HoldPositionSummary");
    if (!summary)
        return SignalDefect::NoHoldPositionSummary;
    if (!FirstSlotRuleBreach(summary).empty())
        return SignalDefect::SlotRuleBroken;
    return SignalDefect::None;
}

std::string FirstSlotRuleBreach(pugi::xml_node summary)
{
    for (pugi::xml_node pair : SignalPairs(summary))
        for (pugi::xml_node system : SignalSystems(pair)) {
            long long slots = 0;
            long long filled = 0;
            // A system whose UseSystemCount is not an integer is skipped, not reported.
            if (!TryParseInteger(Trim(AttributeValue(system, "UseSystemCount")), slots))
                continue;
            const std::string where = SignalName(pair) + " の " + SignalName(system) + " で";
            // A count of zero or below breaks the rule, since no position can be held in it.
            if (slots < 1)
                return where + "枠数(UseSystemCount=" + std::to_string(slots) + ")が1未満です";
            // PositionCount may run from -slots to slots. With UseSystemCount=3, PositionCount 3
            // or -3 passes, while 4 or -4 is reported. A PositionCount that is not an integer is
            // not checked.
            if (TryParseInteger(Trim(AttributeValue(system, "PositionCount")), filled) &&
                (filled > slots || filled < -slots))
                return where + "保有数(PositionCount=" + std::to_string(filled) + ")が枠数(UseSystemCount=" +
                       std::to_string(slots) + ")を超えています";
        }
    // An empty text means no breach; InspectSignalFile tests exactly that.
    return "";
}

pugi::xml_node HoldPositionSummaryOf(pugi::xml_document& signal)
{
    return ChildNode(signal.document_element(), "HoldPositionSummary");
}

std::string SignalFileName(const pugi::xml_document& signal)
{
    return ChildValue(signal.document_element(), "FileName");
}

std::vector<pugi::xml_node> SignalPairs(pugi::xml_node summary)
{
    return ChildElements(summary);
}

std::vector<pugi::xml_node> SignalSystems(pugi::xml_node pair)
{
    return ChildElements(pair);
}

std::string SignalName(pugi::xml_node node)
{
    return node.name();
}

pugi::xml_node FindSignalPair(pugi::xml_node summary, const std::string& pairCode)
{
    return FindChildElementNoCase(summary, pairCode);
}

pugi::xml_node FindSignalSystem(pugi::xml_node pair, const std::string& systemName)
{
    return FindChildElementNoCase(pair, systemName);
}

std::int32_t PositionCountOf(pugi::xml_node system)
{
    return ParseInt32(AttributeValue(system, "PositionCount"), SignalName(system) + ".PositionCount");
}

std::int32_t UseSystemCountOf(pugi::xml_node system)
{
    return ParseInt32(AttributeValue(system, "UseSystemCount"), SignalName(system) + ".UseSystemCount");
}

double SignalStrength(pugi::xml_node system)
{
    const std::int32_t slots = UseSystemCountOf(system);
    // This guards the division. With UseSystemCount=2 and PositionCount=-1, the strength is -0.5.
    if (slots <= 0)
        throw DocumentValueError("UseSystemCount of " + SignalName(system) + " is " + std::to_string(slots));
    return static_cast<double>(PositionCountOf(system)) / slots;
}
