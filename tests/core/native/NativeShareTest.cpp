/*
 * Checks sharing of links and pictures through the Android plug-in, together with the one-shot
 * callback objects that receive the native answer. A share first makes a NativeDelegate with a
 * random unused name, then for pictures deletes old files and writes a new one named after the
 * local time, and finally calls the plug-in with the object's name. The answer comes back as a
 * message to that name, runs the callback and destroys the object. Name drawing depends on the
 * shared random generator and file names on clock and time zone, so tests fix these where the
 * result has to be predictable.
 */
#include "core/native/AndroidNativeShare.h"
#include "core/native/NativeDelegate.h"
#include "core/native/NativeShare.h"

#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include "core/Date.h"
#include "core/JsonValue.h"

#include "platform/App.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/NativeBridge.h"
#include "platform/Random.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Platform;
using Core::Native::AndroidNativeShare;
using Core::Native::NativeDelegate;
using Core::Native::NativeShare;

namespace
{

constexpr const char* SHARING = AndroidNativeShare::SHARING_CLASS;
// 2024-03-05 05:08:09 UTC.
constexpr int64_t SHARE_TIME = 1709615289000;

// Gives each test an empty data folder, and puts back the process-wide settings that tests change:
// data path, time zone, clock and bridge.
class NativeShareTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        NativeBridge::ResetForTesting();
        m_previousDataPath = App::DataPath();
        App::SetDataPath(m_data.Path());
        const char* tz = std::getenv("TZ");
        // Copied into a string because the pointer from getenv may become invalid once setenv
        // changes the variable. An empty optional records that TZ was not set at all, which is
        // different from an empty value.
        m_previousTz = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
        // Counts errors and anything more severe, so tests can check that each failed share
        // reports once. It captures this and must be removed in TearDown.
        m_logHandle = Log::AddListener([this](LogLevel level, const std::string& text) {
            if (level >= LogLevel::Error)
            {
                m_errors.push_back(text);
            }
        });
    }
    void TearDown() override
    {
        Log::RemoveListener(m_logHandle);
        Core::Utils::Date::ResetClockForTesting();
        if (m_previousTz)
        {
            setenv("TZ", m_previousTz->c_str(), 1);
        }
        else
        {
            unsetenv("TZ");
        }
        // Changing the variable alone is not enough; the C library has to read it again before
        // local times are right for the next test.
        tzset();
        App::SetDataPath(m_previousDataPath);
        NativeBridge::ResetForTesting();
        KernelFixture::TearDown();
    }

    // Local time two hours ahead of UTC, the clock at SHARE_TIME.
    void FixLocalClock()
    {
        // POSIX counts offsets westward, so the minus sign means ahead of UTC. SHARE_TIME at
        // 05:08:09 UTC therefore becomes 07:08:09 local time, and the picture is named
        // 2024-03-05-070809.jpg.
        setenv("TZ", "ZZZ-2", 1);
        tzset();
        Core::Utils::Date::SetClockForTesting([] { return SHARE_TIME; });
    }

    // Active objects carrying every name the shared generator will draw next after `seed`,
    // for the first `count` draws.
    static void TakeNextNames(int32_t seed, int count)
    {
        // A second generator with the same seed foretells the numbers without moving the shared
        // one.
        Random preview(seed);
        for (int i = 0; i < count; ++i)
        {
            SceneObject::Create(NativeDelegate::NAME_PREFIX
                                + std::to_string(preview.Range(NativeDelegate::NUMBER_MIN, NativeDelegate::NUMBER_END)));
        }
        // Seeding comes last, so the next name drawn from the shared generator is the first one
        // taken above. With a count of 0 this is all that happens, which rewinds the draws while
        // earlier objects keep their names.
        Random::Shared().InitState(seed);
    }

    static std::vector<NativeDelegate*> Delegates()
    {
        return Engine::Get().FindComponentsOfType<NativeDelegate>();
    }

    static std::string ReadFile(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Sorted because directory iteration has no defined order. Folders are listed as well as
    // files.
    static std::vector<std::string> FilesIn(const std::filesystem::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static void Touch(const std::filesystem::path& file, std::chrono::minutes age)
    {
        std::ofstream(file, std::ios::binary) << "old";
        // The stream above is a temporary and is closed at the end of its statement, so this time
        // is set last and is not overwritten by the write.
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - age);
    }

    TempDir m_data{"zorblit-share"};
    std::filesystem::path m_previousDataPath;
    std::optional<std::string> m_previousTz;
    uint64_t m_logHandle = 0;
    std::vector<std::string> m_errors;
};

std::string Arg(const NativeCall& call, size_t index)
{
    // A missing argument or one that is not a string throws, which fails the test instead of
    // comparing a wrong value.
    return std::get<std::string>(call.args.at(index));
}

// --- callback objects ---------------------------------------------------------------------

TEST_F(NativeShareTest, CallbackObjectsGetSixDigitNamesUnderOneKeptParent)
{
    NativeDelegate* first = NativeDelegate::CreateNativeDelegate([](const JsonTable*) {});
    NativeDelegate* second = NativeDelegate::CreateNativeDelegate([](const JsonTable*) {});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (NativeDelegate* d : {first, second})
    {
        const std::string& name = d->Object()->Name();
        ASSERT_EQ(name.rfind("NativeDelegate_", 0), 0u) << name;
        // The prefix has 15 characters and the number 6, so the name has 21.
        ASSERT_EQ(name.size(), 21u) << name;
        int number = std::stoi(name.substr(15));
        EXPECT_GE(number, 100000);
        // The upper end is exclusive, so 999998 is the highest number that can be drawn.
        EXPECT_LT(number, 999999);
        EXPECT_FALSE(d->Invoked());
    }
    SceneObject* parent = Engine::Get().FindObject("NativeDelegates");
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(first->Object()->Parent(), parent);
    EXPECT_EQ(second->Object()->Parent(), parent);
    // The persistent parent is what carries waiting callback objects through a scene change.
    EXPECT_TRUE(parent->IsPersistent());

    Engine::Get().ChangeScene();
    EXPECT_NE(Engine::Get().FindObject(first->Object()->Name()), nullptr) << "answers may come after a scene change";
}

TEST_F(NativeShareTest, TheNativeAnswerRunsTheCallbackOnceThenTheObjectIsGone)
{
    int calls = 0;
    JsonTable received;
    NativeDelegate* d = NativeDelegate::CreateNativeDelegate([&](const JsonTable* table) {
        ++calls;
        ASSERT_NE(table, nullptr);
        // The content is copied out, so the later checks do not depend on how long the table
        // lives.
        received = *table;
    });
    ASSERT_NE(d, nullptr);
    // Both the name and the pointer are taken before the message, because the object is destroyed
    // while the message is handled.
    std::string name = d->Object()->Name();
    SceneObject* object = d->Object();

    EXPECT_EQ(NativeBridge::SendMessage(name, "CallDelegateFromNative", R"({"shared":true,"app":"mail"})"),
              NativeMessageResult::Delivered);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(received.Get("shared").AsBool());
    EXPECT_EQ(received.Get("app").AsString(), "mail");
    // Destroying only marks the object until the frame ends, so reading it here is still valid.
    // After Frames(1) below, neither d nor object may be used.
    EXPECT_TRUE(d->Invoked());
    EXPECT_FALSE(d->Enabled());
    EXPECT_FALSE(object->ActiveSelf());
    EXPECT_TRUE(object->IsDestroyed());

    // A second answer before the memory is released changes nothing.
    d->CallDelegateFromNative(R"({"shared":false})");
    EXPECT_EQ(calls, 1);
    // A direct call is ignored because the delegate has already been invoked, whereas the bridge
    // no longer finds a receiver under the name at all.
    EXPECT_EQ(NativeBridge::SendMessage(name, "CallDelegateFromNative", "{}"), NativeMessageResult::NoReceiver);
    Frames(1);
    EXPECT_EQ(Engine::Get().FindObject(name), nullptr);
    // The parent outlives its children and is there for the next callback object.
    EXPECT_NE(Engine::Get().FindObject("NativeDelegates"), nullptr);
}

TEST_F(NativeShareTest, AnAnswerThatIsNoJsonObjectReachesTheCallbackAsNoTable)
{
    // An array, a string, a number, broken text and empty text: the first three are valid JSON but
    // not objects. In each case the callback still runs, so a caller has to be ready for a null
    // table.
    const char* answers[] = {"[1,2]", "\"done\"", "42", "not json", ""};
    for (const char* answer : answers)
    {
        SCOPED_TRACE(answer);
        bool called = false;
        // A non-null marker that is not dereferenced. It makes the later null check prove that the
        // callback was given null, and not that the variable was left untouched.
        const JsonTable* seen = reinterpret_cast<const JsonTable*>(1);
        NativeDelegate* d = NativeDelegate::CreateNativeDelegate([&](const JsonTable* table) {
            called = true;
            seen = table;
        });
        ASSERT_NE(d, nullptr);
        d->CallDelegateFromNative(answer);
        EXPECT_TRUE(called);
        EXPECT_EQ(seen, nullptr);
        EXPECT_TRUE(d->Object()->IsDestroyed());
    }
}

TEST_F(NativeShareTest, ACallbackThatThrowsStillEndsTheObjectAndTheErrorStopsAtTheBridge)
{
    NativeDelegate* d = NativeDelegate::CreateNativeDelegate([](const JsonTable*) { throw std::runtime_error("bad"); });
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(NativeBridge::SendMessage(d->Object()->Name(), "CallDelegateFromNative", "{}"),
              NativeMessageResult::Failed);
    // Destruction must not depend on the callback returning normally, or a throwing one would
    // leave its object and name behind.
    EXPECT_TRUE(d->Object()->IsDestroyed());
}

TEST_F(NativeShareTest, TakenNamesAreDrawnAgainUpToAHundredTimes)
{
    // The first 100 draws are taken: the 101st is used.
    TakeNextNames(77, 100);
    Random preview(77);
    std::string expected;
    // Repeats the seeded draws and keeps the last: the first draw plus 100 further tries make 101.
    for (int i = 0; i < 101; ++i)
    {
        expected = "NativeDelegate_" + std::to_string(preview.Range(100000, 999999));
    }
    NativeDelegate* d = NativeDelegate::CreateNativeDelegate([](const JsonTable*) {});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Object()->Name(), expected);
}

TEST_F(NativeShareTest, AfterAHundredAndOneTakenDrawsNoCallbackObjectIsMade)
{
    TakeNextNames(5, 101);
    size_t before = Engine::Get().ObjectCount();
    EXPECT_EQ(NativeDelegate::CreateNativeDelegate([](const JsonTable*) {}), nullptr);
    // An equal count shows that giving up creates nothing, not even the shared parent object.
    EXPECT_EQ(Engine::Get().ObjectCount(), before);

    // Inactive objects do not hold a name.
    Engine::Get().Reset();
    TakeNextNames(5, 1);
    // After the reset the single object made by TakeNextNames is the first in the list. The lookup
    // for taken names skips it once it is inactive, so the new callback object gets the very same
    // name.
    SceneObject* holder = Engine::Get().Objects().front();
    holder->SetActive(false);
    Random::Shared().InitState(5);
    NativeDelegate* d = NativeDelegate::CreateNativeDelegate([](const JsonTable*) {});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Object()->Name(), holder->Name());
}

// --- sharing ------------------------------------------------------------------------------

TEST_F(NativeShareTest, ALinkGoesToThePluginWithTheCallbackNameAndWithoutTheMessage)
{
    EXPECT_TRUE(NativeShare::PostUrl("https://example.org/zorblit", "Look at my score"));
    ASSERT_EQ(NativeBridge::CallCount(SHARING, "PostURL"), 1);
    const NativeCall& call = NativeBridge::Calls().back();
    // Two arguments, the callback name and the link; the message text is not passed to the
    // plug-in.
    ASSERT_EQ(call.args.size(), 2u);
    EXPECT_EQ(Arg(call, 1), "https://example.org/zorblit");
    std::vector<NativeDelegate*> delegates = Delegates();
    ASSERT_EQ(delegates.size(), 1u);
    EXPECT_EQ(Arg(call, 0), delegates[0]->Object()->Name());
    // Nobody answers here: the callback object waits.
    Frames(2);
    // Passing frames do not remove the object; it stays until an answer arrives.
    EXPECT_EQ(Delegates().size(), 1u);
}

TEST_F(NativeShareTest, APictureIsWrittenUnderTheLocalTimeAndSharedByItsFullPath)
{
    FixLocalClock();
    Texture2D picture(8, 8);
    picture.Fill(Color32{200, 30, 30, 255});
    EXPECT_TRUE(NativeShare::PostImage("https://example.org/store", picture));

    std::filesystem::path file = m_data.Path() / "2024-03-05-070809.jpg";
    ASSERT_TRUE(std::filesystem::exists(file));
    std::string bytes = ReadFile(file);
    ASSERT_GT(bytes.size(), 2u);
    // A JPEG file starts with the bytes FF D8, so these two checks show that the texture was
    // really encoded.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
    // A single entry also shows that no temporary file is left beside the picture.
    EXPECT_EQ(FilesIn(m_data.Path()), std::vector<std::string>{"2024-03-05-070809.jpg"});

    ASSERT_EQ(NativeBridge::CallCount(SHARING, "PostImage"), 1);
    const NativeCall& call = NativeBridge::Calls().back();
    ASSERT_EQ(call.args.size(), 3u);
    EXPECT_EQ(Arg(call, 0), Delegates().at(0)->Object()->Name());
    EXPECT_EQ(Arg(call, 1), "https://example.org/store");
    EXPECT_EQ(Arg(call, 2), file.string());
}

TEST_F(NativeShareTest, TwoPicturesInOneSecondShareOneFileTheSecondWins)
{
    FixLocalClock();
    // Passes encoded bytes directly, so the content can be checked exactly; they need not form a
    // complete picture.
    EXPECT_TRUE(AndroidNativeShare::PostImage("u", {0xFF, 0xD8, 1}));
    EXPECT_TRUE(AndroidNativeShare::PostImage("u", {0xFF, 0xD8, 2, 2}));
    // The second content is longer and differs in its third byte, so appended or mixed data would
    // be noticed. Both shares reach the plug-in with the same path, so the first receiver may see
    // the second picture.
    EXPECT_EQ(ReadFile(m_data.Path() / "2024-03-05-070809.jpg"), std::string("\xFF\xD8\x02\x02", 4));
    EXPECT_EQ(FilesIn(m_data.Path()).size(), 1u);
    EXPECT_EQ(NativeBridge::CallCount(SHARING, "PostImage"), 2);
}

TEST_F(NativeShareTest, SharedPicturesOlderThanTenMinutesAreDeletedBeforeANewOne)
{
    std::filesystem::path folder = m_data.Path();
    // Age is taken from the write time and not from the date in the name: both 2023 names look
    // old, but the one written 9 minutes ago stays and the one at 11 minutes goes. The other files
    // are an hour old and survive because their names do not fit the form exactly.
    Touch(folder / "2023-01-01-101010.jpg", std::chrono::minutes(11));
    Touch(folder / "2023-01-01-101011.jpg", std::chrono::minutes(9));
    Touch(folder / "notes.jpg", std::chrono::minutes(60));
    Touch(folder / "2023-01-01-101010.jpeg", std::chrono::minutes(60));
    Touch(folder / "x2023-01-01-101010.jpg", std::chrono::minutes(60));
    // A folder whose name fits the form; it must still be there after the clean-up.
    std::filesystem::create_directory(folder / "2023-01-01-000000.jpg");

    EXPECT_TRUE(AndroidNativeShare::PostImage("u", {0xFF, 0xD8}));
    std::vector<std::string> files = FilesIn(folder);
    EXPECT_EQ(std::count(files.begin(), files.end(), "2023-01-01-101010.jpg"), 0);
    EXPECT_EQ(std::count(files.begin(), files.end(), "2023-01-01-101011.jpg"), 1);
    EXPECT_EQ(std::count(files.begin(), files.end(), "notes.jpg"), 1);
    EXPECT_EQ(std::count(files.begin(), files.end(), "2023-01-01-101010.jpeg"), 1);
    EXPECT_EQ(std::count(files.begin(), files.end(), "x2023-01-01-101010.jpg"), 1);
    EXPECT_EQ(std::count(files.begin(), files.end(), "2023-01-01-000000.jpg"), 1);
    EXPECT_EQ(files.size(), 6u); // the five kept (the folder among them) and the new picture

    // The start-up clean-up does the same on its own.
    Touch(folder / "2023-01-01-101011.jpg", std::chrono::minutes(30));
    // The return value is the number of deleted files. The file kept before is now 30 minutes old,
    // while the picture just shared is still fresh.
    EXPECT_EQ(NativeShare::DeleteOldSharedImages(), 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "2023-01-01-101011.jpg"));
}

TEST_F(NativeShareTest, PictureFileNamesFollowOneFixedForm)
{
    struct Case
    {
        const char* name;
        bool matches;
    };
    // The wrong names each break one rule: a digit short, capital extension, underscore for a
    // hyphen, letters for the year, text after the extension. "2024-3-05-0708099.jpg" has the
    // right length but its digits and hyphens are shifted, so checking the length alone would not
    // do.
    const Case cases[] = {
        {"2024-03-05-070809.jpg", true},  {"2024-03-05-07080.jpg", false}, {"2024-03-05-070809.JPG", false},
        {"2024-03-05_070809.jpg", false}, {"2024-3-05-0708099.jpg", false}, {"abcd-03-05-070809.jpg", false},
        {"2024-03-05-070809.jpg.part", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AndroidNativeShare::IsSharedImageFileName(c.name), c.matches) << c.name;
    }
}

TEST_F(NativeShareTest, WithoutAFreeCallbackNameNothingIsWrittenNorSent)
{
    FixLocalClock();
    Texture2D picture(4, 4);
    // All 101 draws allowed for one name hit taken ones, so no callback object can be made and the
    // share returns false.
    TakeNextNames(9, 101);
    EXPECT_FALSE(NativeShare::PostUrl("https://example.org", ""));
    // Adds no objects but rewinds the generator, so the second share runs into the same 101 taken
    // names.
    TakeNextNames(9, 0);
    EXPECT_FALSE(NativeShare::PostImage("https://example.org", picture));
    EXPECT_EQ(NativeBridge::CallCount(SHARING, "PostURL"), 0);
    EXPECT_EQ(NativeBridge::CallCount(SHARING, "PostImage"), 0);
    // The name is secured before the picture is written, so a refused share leaves no file behind.
    EXPECT_TRUE(FilesIn(m_data.Path()).empty());
    EXPECT_EQ(m_errors.size(), 2u);
}

TEST_F(NativeShareTest, APictureThatCannotBeWrittenOrEncodedIsNotShared)
{
    FixLocalClock();
    // A folder in the way of the picture's file.
    std::filesystem::create_directory(m_data.Path() / "2024-03-05-070809.jpg");
    // The inner folder makes the outer one non-empty, so a plain remove cannot clear it out of the
    // way.
    std::filesystem::create_directory(m_data.Path() / "2024-03-05-070809.jpg" / "inside");
    EXPECT_FALSE(AndroidNativeShare::PostImage("u", {0xFF, 0xD8}));
    // Empty data and a released render texture, which has no pixels to encode, are both refused
    // with false and not with an exception.
    EXPECT_FALSE(AndroidNativeShare::PostImage("u", {}));
    RenderTexture released(4, 4, 24);
    released.Release();
    EXPECT_FALSE(NativeShare::PostImage("u", released));

    EXPECT_EQ(NativeBridge::CallCount(SHARING, "PostImage"), 0);
    EXPECT_TRUE(Delegates().empty()) << "the callback object of a failed share is removed";
    // Nothing is left under the temporary name after the failed write.
    EXPECT_FALSE(std::filesystem::exists(m_data.Path() / "2024-03-05-070809.jpg.part"));
    // One error for each of the three refused shares.
    EXPECT_EQ(m_errors.size(), 3u);
}

TEST_F(NativeShareTest, APluginFailureReachesTheCallerAndLeavesNoCallbackObject)
{
    NativeBridge::SetResponder(SHARING, "PostURL",
                               [](const NativeArgs&) -> NativeValue { throw std::runtime_error("no activity"); });
    NativeBridge::SetResponder(SHARING, "PostImage",
                               [](const NativeArgs&) -> NativeValue { throw std::runtime_error("no activity"); });
    // A plug-in failure is thrown on to the caller, unlike the refusals above that return false,
    // so callers have to handle both.
    EXPECT_THROW(NativeShare::PostUrl("https://example.org", ""), NativeCallError);
    EXPECT_THROW(AndroidNativeShare::PostImage("u", {0xFF, 0xD8}), NativeCallError);
    // Lets a frame pass so that destroyed objects are released before the search. Without the
    // clean-up, each failed share would leave an object waiting for an answer that does not come.
    Frames(1);
    EXPECT_TRUE(Delegates().empty());
}

} // namespace
