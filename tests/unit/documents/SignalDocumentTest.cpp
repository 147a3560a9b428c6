// Readers of the signal document.

#include "documents/DocumentValues.h"
#include "documents/SignalDocument.h"
#include "documents/XmlFile.h"

#include "unit/UnitFixtures.h"

#include <gtest/gtest.h>

namespace {

// The lowercase pair tests lookup that ignores case. Gamma has zero slots, Delta has a non-numeric
// UseSystemCount, and GBPJPY has no systems at all.
const char* kSignal = R"(<Signal><FileName>0105.xml</FileName><HoldPositionSummary>
  <USDJPY><Alpha UseSystemCount="3" PositionCount="-2"/><Beta UseSystemCount="2" PositionCount="2"/></USDJPY>
  <eurusd><Gamma UseSystemCount="0" PositionCount="0"/><Delta UseSystemCount="x" PositionCount="1"/></eurusd>
  <GBPJPY/>
</HoldPositionSummary></Signal>)";

// Pairs and systems come out in file order, and a pair with no systems is still listed.
TEST(SignalDocument, PairsAndSystemsInDocumentOrder)
{
    pugi::xml_document doc;
    ASSERT_TRUE(ParseXmlBytes(kSignal, doc));
    EXPECT_EQ(SignalFileName(doc), "0105.xml");
    std::vector<std::string> seen;
    for (pugi::xml_node pair : SignalPairs(HoldPositionSummaryOf(doc))) {
        seen.push_back(SignalName(pair));
        for (pugi::xml_node system : SignalSystems(pair)) seen.push_back("  " + SignalName(system));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"USDJPY", "  Alpha", "  Beta", "eurusd", "  Gamma", "  Delta",
                                              "GBPJPY"}));
}

// Lookup ignores case, but the node it finds keeps its own spelling.
TEST(SignalDocument, MatchingIgnoresCase)
{
    pugi::xml_document doc;
    ASSERT_TRUE(ParseXmlBytes(kSignal, doc));
    pugi::xml_node summary = HoldPositionSummaryOf(doc);
    pugi::xml_node pair = FindSignalPair(summary, "EURUSD");
    ASSERT_TRUE(pair);
    EXPECT_EQ(SignalName(pair), "eurusd");
    EXPECT_TRUE(FindSignalSystem(FindSignalPair(summary, "usdjpy"), "BETA"));
    EXPECT_FALSE(FindSignalPair(summary, "AUDJPY"));
}

// Strength is PositionCount divided by UseSystemCount: Alpha gives -2/3 and Beta gives 2/2 = 1.
// Gamma's 0/0 throws. Delta's bad UseSystemCount throws while its PositionCount still reads.
TEST(SignalDocument, StrengthAndItsErrors)
{
    pugi::xml_document doc;
    ASSERT_TRUE(ParseXmlBytes(kSignal, doc));
    pugi::xml_node summary = HoldPositionSummaryOf(doc);
    pugi::xml_node usdjpy = FindSignalPair(summary, "USDJPY");
    EXPECT_DOUBLE_EQ(SignalStrength(usdjpy.child("Alpha")), -2.0 / 3.0);
    EXPECT_DOUBLE_EQ(SignalStrength(usdjpy.child("Beta")), 1.0);
    pugi::xml_node eurusd = FindSignalPair(summary, "EURUSD");
    EXPECT_THROW(SignalStrength(eurusd.child("Gamma")), DocumentValueError);
    EXPECT_THROW(UseSystemCountOf(eurusd.child("Delta")), DocumentValueError);
    EXPECT_EQ(PositionCountOf(eurusd.child("Delta")), 1);
}

// A missing summary is no error for these readers; it simply yields no pairs.
TEST(SignalDocument, MissingSummaryGivesNoPairs)
{
    pugi::xml_document doc;
    ASSERT_TRUE(ParseXmlBytes("<Signal><FileName>x</FileName></Signal>", doc));
    EXPECT_TRUE(SignalPairs(HoldPositionSummaryOf(doc)).empty());
}

// A failed signal of the service (no HoldPositionSummary) must never read as
// "hold nothing"; an explicitly empty summary still does. A system that
// claims more filled slots than it has is refused too.
TEST(SignalDocument, InspectionTellsABrokenSignalFromAnEmptyOne)
{
    testsupport::ScratchDir dir;
    // The second case shows that a non-numeric UseSystemCount is no defect for inspection. -2
    // against 2 slots passes while -3 does not, so the size of the count is compared whatever its
    // sign.
    const std::pair<const char*, SignalDefect> cases[] = {
        {"<Signal><HoldPositionSummary/></Signal>", SignalDefect::None},
        {"<Signal><HoldPositionSummary><USDJPY><A UseSystemCount=\"2\" PositionCount=\"-2\"/>"
         "<B UseSystemCount=\"x\" PositionCount=\"9\"/></USDJPY></HoldPositionSummary></Signal>",
         SignalDefect::None},
        // Forty filled of two slots would be traded at twenty times the leverage.
        {"<Signal><HoldPositionSummary><USDJPY><A UseSystemCount=\"2\" PositionCount=\"40\"/></USDJPY>"
         "</HoldPositionSummary></Signal>",
         SignalDefect::SlotRuleBroken},
        {"<Signal><HoldPositionSummary><USDJPY><A UseSystemCount=\"2\" PositionCount=\"-3\"/></USDJPY>"
         "</HoldPositionSummary></Signal>",
         SignalDefect::SlotRuleBroken},
        {kSignal, SignalDefect::SlotRuleBroken}, // Gamma has no slot
        {"<Signal><FileName>0105.xml</FileName><HoldPosition/></Signal>", SignalDefect::NoHoldPositionSummary},
        {"<Signal><HoldPositionSummary>", SignalDefect::Unreadable},
        {"", SignalDefect::Unreadable},
    };
    // The same file name is rewritten for each case, so each inspection sees only its own text.
    for (const auto& [text, defect] : cases) {
        testsupport::WriteFileBytes(dir.file("0105.xml"), text);
        EXPECT_EQ(InspectSignalFile(dir.file("0105.xml")), defect) << text;
    }
    // A file that does not exist counts as unreadable, not as an empty signal.
    EXPECT_EQ(InspectSignalFile(dir.file("missing.xml")), SignalDefect::Unreadable);
}

} // namespace
