/*
 * Edits the account document on disk from a broker template: it lists the template's broker names,
 * adds an account copied from a template entry under a new hidden UniqueNumber, deletes an account
 * together with its leverage children in the portfolio, and moves an account one place up or down.
 * Each editing function loads the document, changes it in memory and saves it back. A failed load,
 * a missing node or a failed save returns false, and nothing is written before that final save.
 * Accounts are addressed by their position, as AccountAt counts it.
 */
#include "trading/AccountOperations.h"

#include "trading/TemplateMerge.h"
#include "documents/DocumentNodes.h"
#include "documents/XmlFile.h"

std::vector<std::string> TemplateBrokerNames(const pugi::xml_document& accountTemplate)
{
    // One name per template entry, in document order: these are the names AddAccountFromTemplate
    // finds entries by.
    std::vector<std::string> names;
    for (pugi::xml_node entry : ChildElements(TemplateAccounts(accountTemplate)))
        names.push_back(AttributeValue(entry, "Name"));
    return names;
}

// The day count of `now`, moved on by a millisecond at a time while another
// account already holds it: two adds within one millisecond must not share
// an identity, or they would share their leverages.
static std::string UnusedUniqueNumber(pugi::xml_document& doc, const DateTime& now)
{
    // One millisecond as a part of a day count, since a day holds 86,400,000 milliseconds.
    constexpr double kMillisecond = 1.0 / 86400000.0;
    // Read once: the account being added is not in doc yet, so only existing accounts can block a
    // number.
    const std::vector<pugi::xml_node> accounts = AccountElements(doc);
    const auto taken = [&](const std::string& number) {
        for (pugi::xml_node account : accounts)
            if (UniqueNumberOf(account) == number) return true;
        return false;
    };
    double days = ToDayCount(now);
    // Example: when one account already holds the number of `now`, the second try uses now plus 1
    // ms and, if that is free, stops there.
    while (taken(NewUniqueNumber(FromDayCount(days))))
        days += kMillisecond;
    return NewUniqueNumber(FromDayCount(days));
}

bool AddAccountFromTemplate(const std::string& brokerName, const DateTime& now, const std::string& accountPath,
                            const std::string& templatePath)
{
    pugi::xml_document accountTemplate;
    pugi::xml_document doc;
    if (!LoadXmlFile(templatePath, accountTemplate) || !LoadAccountDocument(doc, accountPath)) return false;
    // The entry belongs to the template document: the edits below change only that in-memory copy,
    // and the template file is never saved.
    pugi::xml_node entry = FindChildByName(TemplateAccounts(accountTemplate), brokerName);
    if (!entry) return false;

    EnsureMaxLeverage(entry);
    pugi::xml_node uniqueNumber = entry.append_child("UniqueNumber");
    SetNodeText(uniqueNumber, UnusedUniqueNumber(doc, now));
    MarkHidden(uniqueNumber);
    RemoveReplaceMarkers(entry);
    // Copies the prepared entry into the account document, so the UniqueNumber, the hidden mark
    // and the marker removal all reach the saved account.
    AccountsElement(doc).append_copy(entry);
    return SaveAccountDocument(doc, accountPath);
}

bool DeleteAccount(int index, const std::string& accountPath)
{
    pugi::xml_document doc;
    if (!LoadAccountDocument(doc, accountPath)) return false;
    pugi::xml_node account = AccountAt(doc, index);
    if (!account) return false;
    // Read before the account is removed, because the name comes from the account node.
    const std::string leverageName = LeverageElementName(account);
    for (pugi::xml_node group : PortfolioGroups(PortfolioElement(doc)))
        for (pugi::xml_node item : PortfolioItems(group))
            while (item.remove_child(leverageName.c_str())) {
            }
    AccountsElement(doc).remove_child(account);
    return SaveAccountDocument(doc, accountPath);
}

bool MoveAccountUp(int index, const std::string& accountPath)
{
    pugi::xml_document doc;
    // Index 0 is already first, so it is refused before the file is read.
    if (index <= 0 || !LoadAccountDocument(doc, accountPath)) return false;
    pugi::xml_node account = AccountAt(doc, index);
    if (!account) return false;
    AccountsElement(doc).insert_move_before(account, AccountAt(doc, index - 1));
    return SaveAccountDocument(doc, accountPath);
}

bool MoveAccountDown(int index, const std::string& accountPath)
{
    pugi::xml_document doc;
    if (index < 0 || !LoadAccountDocument(doc, accountPath)) return false;
    pugi::xml_node account = AccountAt(doc, index);
    pugi::xml_node next = AccountAt(doc, index + 1);
    // The last account has no next sibling, so moving it down fails without saving.
    if (!account || !next) return false;
    AccountsElement(doc).insert_move_after(account, next);
    return SaveAccountDocument(doc, accountPath);
}
