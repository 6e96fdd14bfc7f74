/*
 * Covers several small helpers that share no state with each other: keyed stopwatches, a tree of
 * named nodes, permutations, text files and the alpha of a text. The stopwatches report through
 * the log, so their test listens to it and checks the captured lines in order. The file test works
 * on real files in a temporary folder, where each step relies on the files left by the step
 * before.
 */
#include "support/TempDir.h"

#include "core/utils/Combinations.h"
#include "core/utils/FileUtils.h"
#include "core/utils/PerformanceMeassurement.h"
#include "core/utils/TextExtensions.h"
#include "core/utils/TreeNode.h"

#include "platform/Component.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using Core::Utils::PerformanceMeassurement;
using Core::Utils::TreeNode;

namespace
{

// Collects log lines for as long as it lives. The listener holds this object's address, so the
// destructor must remove it and the object must not be copied or moved.
class LogCapture
{
public:
    LogCapture()
        : m_handle(Platform::Log::AddListener([this](Platform::LogLevel, const std::string& line) { lines.push_back(line); }))
    {
    }
    ~LogCapture() { Platform::Log::RemoveListener(m_handle); }

    // Declared before m_handle and therefore constructed first: the listener is added while
    // m_handle is initialised and may write here from then on.
    std::vector<std::string> lines;

private:
    uint64_t m_handle;
};

// Binary mode keeps the bytes as given, without newline translation. The stream closes on return,
// so the caller can read the file at once.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

} // namespace

TEST(PerformanceMeassurementTest, LogsStartAndElapsedTimeByKey)
{
    // The watches are static and could survive from another test. Cleaning comes before the
    // capture starts, so nothing it might log is counted.
    PerformanceMeassurement::Clean();
    LogCapture log;
    EXPECT_TRUE(PerformanceMeassurement::AddWatch("load", 2));
    EXPECT_FALSE(PerformanceMeassurement::AddWatch("load", 0)); // already timed
    PerformanceMeassurement::StopWatchAndPrint("load");
    PerformanceMeassurement::StopWatchAndPrint("load"); // no longer timed: nothing
    PerformanceMeassurement::StopWatchAndPrint("never");
    EXPECT_TRUE(PerformanceMeassurement::AddWatch("load")); // the record came back to the pool
    PerformanceMeassurement::Clean();
    EXPECT_TRUE(PerformanceMeassurement::AddWatch("load"));
    PerformanceMeassurement::Clean();

    // The five lines are start, error, stop, start and start. Stopping a key that is not timed
    // adds none, and neither does Clean.
    ASSERT_EQ(log.lines.size(), 5u);
    EXPECT_EQ(log.lines[0], "[PM]> \t> \t> load - Start");
    EXPECT_NE(log.lines[1].find("load"), std::string::npos); // the error
    const std::string stopped = log.lines[2];
    // A search from position 0 tests for the prefix. It must hold before the next step cuts the
    // prefix off, because substr throws when the text is shorter.
    ASSERT_EQ(stopped.rfind("[PM]> \t> \t> load - ", 0), 0u) << stopped;
    const std::string elapsed = stopped.substr(std::string("[PM]> \t> \t> load - ").size());
    EXPECT_EQ(elapsed.substr(elapsed.size() - 3), " ms");
    // The time differs from run to run, so just its form is checked; stol reads the digits and
    // stops at the space.
    EXPECT_GE(std::stol(elapsed), 0);
    EXPECT_EQ(log.lines[3], "[PM]> load - Start");
}

TEST(TreeNodeTest, ChildrenMoveBetweenParents)
{
    TreeNode root("root");
    TreeNode other("other");
    TreeNode a("a");
    TreeNode b("b");
    TreeNode duplicate("a");
    // Added before "a" so that the loop below can tell order by id from order of insertion.
    EXPECT_TRUE(root.Add(&b));
    EXPECT_TRUE(root.Add(&a));
    EXPECT_TRUE(root.Add(&a)); // already there
    // The id is taken by another node, so the add is refused and the newcomer keeps its null
    // parent. Adding the same node twice succeeds without raising the count.
    EXPECT_FALSE(root.Add(&duplicate));
    EXPECT_EQ(duplicate.Parent(), nullptr);
    EXPECT_FALSE(root.Add(&root));
    EXPECT_EQ(root.Count(), 2u);
    EXPECT_TRUE(root.HasAnyChildren());
    EXPECT_TRUE(root.ContainsChild("a"));
    EXPECT_EQ(root.GetChild("b"), &b);
    EXPECT_EQ(root.GetChild("missing"), nullptr);
    std::vector<std::string> ids;
    for (const auto& [id, child] : root)
    {
        ids.push_back(child->GetID());
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));

    // Adding a node to a second parent takes it away from the first, which frees the id "a" under
    // root.
    EXPECT_TRUE(other.Add(&a));
    EXPECT_EQ(a.Parent(), &other);
    EXPECT_FALSE(root.ContainsChild("a"));
    EXPECT_TRUE(root.Add(&duplicate)); // the id is free again
    {
        TreeNode temporary("t");
        EXPECT_TRUE(root.Add(&temporary));
        // Declared after its parent, so it is destroyed first and leaves the parent while that
        // still exists.
        TreeNode grandchild("g");
        EXPECT_TRUE(temporary.Add(&grandchild));
    }
    EXPECT_FALSE(root.ContainsChild("t")); // a destroyed node leaves its parent
    EXPECT_EQ(root.Count(), 2u);
}

TEST(CombinationsTest, PermutationsByExchange)
{
    Combinations combinations;
    using Lists = std::vector<std::vector<int>>;
    // The order comes from exchanging elements in place and is not sorted: exchanging 1 and 3
    // gives {3, 2, 1} first, and {3, 1, 2} follows from it.
    EXPECT_EQ(combinations.GetPer({1, 2, 3}), (Lists{{1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {3, 2, 1}, {3, 1, 2}}));
    // Equal values count as different positions, so two fours give 2! = 2 lists.
    EXPECT_EQ(combinations.GetPer({4, 4}), (Lists{{4, 4}, {4, 4}}));
    EXPECT_EQ(combinations.GetPer({7}), (Lists{{7}}));
    // Empty input gives no list at all, not one empty list.
    EXPECT_TRUE(combinations.GetPer({}).empty());
    EXPECT_EQ(combinations.GetPer({1, 2, 3, 4, 5}).size(), 120u);
    int a = 1;
    int b = 2;
    Combinations::Swap(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

TEST(FileUtilsTest, ReadAndWriteText)
{
    TempDir dir;
    const std::string plain = (dir.Path() / "plain").string();
    EXPECT_FALSE(Utils::FileUtils::ReadTextFile(plain).has_value());
    WriteBytes(dir.Path() / "plain.txt", "from txt");
    // With no file of the exact name, the reader falls back to the name with ".txt" added.
    EXPECT_EQ(Utils::FileUtils::ReadTextFile(plain), "from txt");
    // The exact name now wins over the ".txt" file. The leading byte order mark is dropped, and
    // the invalid byte FF is read as U+FFFD. The literal is split because "caf" consists of hex
    // digits and would extend the escape.
    WriteBytes(dir.Path() / "plain", "\xEF\xBB\xBF" "caf\xC3\xA9 \xFF");
    EXPECT_EQ(Utils::FileUtils::ReadTextFile(plain), "caf\xC3\xA9 \xEF\xBF\xBD");

    EXPECT_TRUE(Utils::FileUtils::WriteTextFile(plain, "new \xE2\x82\xAC"));
    EXPECT_EQ(Utils::FileUtils::ReadTextFile(plain), "new \xE2\x82\xAC");
    EXPECT_TRUE(Utils::FileUtils::WriteTextFile(plain, ""));
    // An empty file gives an empty text, which differs from the missing value of an absent file.
    EXPECT_EQ(Utils::FileUtils::ReadTextFile(plain), "");
    EXPECT_FALSE(Utils::FileUtils::WriteTextFile((dir.Path() / "missing" / "file").string(), "x"));
    // A failed write leaves nothing behind and keeps the old file.
    std::filesystem::create_directory(dir.Path() / "blocked");
    EXPECT_FALSE(Utils::FileUtils::WriteTextFile((dir.Path() / "blocked").string(), "x"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "blocked"));
    // A temporary file left by one of the failed writes would raise this count.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    {
        ++files;
    }
    EXPECT_EQ(files, 3u); // plain, plain.txt, blocked
}

namespace
{

// Offers a colour getter and setter, which is what SetTextAlpha is tried on here. The three colour
// channels differ, so a mixed-up or altered one would show.
class TintedText : public Platform::Component
{
public:
    glm::vec4 Color() const { return m_color; }
    void SetColor(const glm::vec4& color) { m_color = color; }

private:
    glm::vec4 m_color{0.25f, 0.5f, 0.75f, 0.5f};
};

} // namespace

TEST(TextExtensionsTest, SetTextAlphaCapsAtOne)
{
    TintedText text;
    // The cap works upwards only: 1.7 becomes 1, while -0.5 passes through unchanged.
    const std::pair<float, float> cases[] = {{0.3f, 0.3f}, {1.0f, 1.0f}, {1.7f, 1.0f}, {-0.5f, -0.5f}};
    for (const auto& [alpha, expected] : cases)
    {
        Core::Utils::TextExtensions::SetTextAlpha(&text, alpha);
        EXPECT_EQ(text.Color(), glm::vec4(0.25f, 0.5f, 0.75f, expected)) << alpha;
    }
    // A null text must be accepted without effect. The cast gives the null pointer a concrete
    // type.
    Core::Utils::TextExtensions::SetTextAlpha(static_cast<TintedText*>(nullptr), 0.5f);
}
