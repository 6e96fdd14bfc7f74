/*
 * Keeps a list as the one member of a JSON object, and loads such records from the save-data store
 * through a caller's decoder. The decoder's problem text ends up in the log, worded to continue
 * the sentence Load begins.
 */
#include "core/savedata/RecordDocument.h"

#include "core/JSON.h"
#include "core/savedata/SaveDataManager.h"
#include "platform/Log.h"

namespace Core::Utils
{

// With member "items" the text looks like {"items":[...]}. An empty fallback text, if stored,
// would count as no record in Load.
std::string RecordDocument::WriteList(const char* member, JsonList list)
{
    // Texts, lists and tables of texts always have a JSON form.
    return JSON::JsonEncodeCompact(JsonValue(JsonTable{{member, JsonValue(std::move(list))}})).value_or(std::string());
}

std::optional<RecordDocument::ListMember> RecordDocument::ReadList(std::string_view text, const char* member,
                                                                   std::string& problem)
{
    ListMember read;
    bool parsed = false;
    read.document = JSON::JsonDecode(text, parsed);
    const JsonTable* document = read.document.TryTable();
    // A text such as 5 is valid JSON but no table, so it is refused like broken text.
    if (!parsed || document == nullptr)
    {
        problem = "is not a JSON object";
        return std::nullopt;
    }
    const JsonValue& list = document->Get(member);
    // A null member is accepted, while a number or string there is refused.
    if (!list.IsNull() && !list.IsList())
    {
        problem = std::string("has an \"") + member + "\" that is not a list";
        return std::nullopt;
    }
    read.list = list.TryList();
    return read;
}

// The result tells whether a non-empty text was stored, not whether it could be read: a failed
// decode also answers true.
bool RecordDocument::Load(const std::string& key, const std::string& owner,
                          const std::function<bool(std::string_view, std::string&)>& decode,
                          const std::function<void()>& unreadable)
{
    const std::string text = SaveDataManager::GetString(key, "");
    if (text.empty())
    {
        return false;
    }
    std::string problem;
    if (!decode(text, problem))
    {
        // The record keeps its empty value; the next save writes a readable document over it.
        unreadable();
        Platform::Log::Warning(owner + ": the stored \"" + key + "\" " + problem + "; it counts as empty");
        return true;
    }
    // A decoder can succeed and still report a problem; that is logged without calling unreadable.
    if (!problem.empty())
    {
        Platform::Log::Warning(owner + ": in the stored \"" + key + "\", " + problem);
    }
    return true;
}

} // namespace Core::Utils
