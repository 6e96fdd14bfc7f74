// Reader fuzz target: whatever parses must write, read back and compare equal.
#include "core/JSON.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string_view>

namespace
{

// Equal values, numbers compared by value: the writer's text of a whole-valued float reads back
// as an integer, and integers come back as the smallest kind the typed number rule gives.
bool SameValue(const JsonValue& a, const JsonValue& b)
{
    if (a.IsNumber() && b.IsNumber())
    {
        if (a.IsInteger() && b.IsInteger())
        {
            return a.AsLong() == b.AsLong();
        }
        return a.AsDouble() == b.AsDouble();
    }
    if (a.GetKind() != b.GetKind())
    {
        return false;
    }
    if (a.IsList())
    {
        const JsonList& left = a.AsList();
        const JsonList& right = b.AsList();
        if (left.size() != right.size())
        {
            return false;
        }
        for (size_t i = 0; i < left.size(); ++i)
        {
            if (!SameValue(left[i], right[i]))
            {
                return false;
            }
        }
        return true;
    }
    if (a.IsTable())
    {
        const JsonTable& left = a.AsTable();
        const JsonTable& right = b.AsTable();
        if (left.Size() != right.Size())
        {
            return false;
        }
        for (size_t i = 0; i < left.Size(); ++i)
        {
            // Written in table order, so read back in the same order.
            if (left.At(i).first != right.At(i).first || !SameValue(left.At(i).second, right.At(i).second))
            {
                return false;
            }
        }
        return true;
    }
    return a == b;
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "JsonFuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    bool success = false;
    const JsonValue value = JSON::JsonDecode(text, success);
    if (!success)
    {
        if (!value.IsNull())
        {
            Fail("a failed parse gave a value");
        }
        return 0;
    }
    const std::optional<std::string> written = JSON::JsonEncode(value);
    if (!written)
    {
        Fail("a parsed value could not be written");
    }
    bool again = false;
    const JsonValue reread = JSON::JsonDecode(*written, again);
    if (!again)
    {
        Fail("written text does not parse");
    }
    if (!SameValue(value, reread))
    {
        Fail("value changed through write and read");
    }
    const std::optional<std::string> rewritten = JSON::JsonEncode(reread);
    if (!rewritten || *rewritten != *written)
    {
        Fail("writing is not stable");
    }
    return 0;
}
