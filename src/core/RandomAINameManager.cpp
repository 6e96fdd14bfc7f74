/*
 * Hands out player names from a fixed table that is copied into a list and shuffled at start. Init
 * seeds the random generator from the device's uptime and shuffles once; after that GetRandomName
 * walks the list with an index that wraps at the end. Names taken before Init come in the order of
 * the table.
 */
#include "core/RandomAINameManager.h"

#include "core/utils/ListExtensions.h"

#include "platform/Random.h"

#include <iterator>
#include <time.h>

namespace Core
{

namespace
{

// The array length is NAME_COUNT, so the constant must change together with the table. Too many
// names do not compile; too few leave null pointers at the end, from which the constructor cannot
// build strings.
const char* const NAMES[RandomAINameManager::NAME_COUNT] = {
    "James", "Oliver", "Harry", "Jack", "George", "Noah", "Charlie", "Jacob", "Alfie", "Freddie",
    "Oscar", "Leo", "Logan", "Archie", "Theo", "Thomas", "Joshua", "William", "Henry", "Max", "Lucas",
    "Ethan", "Arthur", "Mason", "Isaac", "Harrison", "Teddy", "Finley", "Daniel", "Riley", "Edward",
    "Joseph", "Alexander", "Adam", "Reggie", "Samuel", "Jaxon", "Sebastian", "Elijah", "Harley",
    "Toby", "Arlo", "Dylan", "Jude", "Benjamin", "Rory", "Tommy", "Jake", "Louie", "Carter", "Jenson",
    "Hugo", "Bobby", "Frankie", "Ollie", "Zachary", "David", "Albie", "Lewis", "Luca", "Jack", "小明",
    "小红", "子轩", "浩然", "梓涵", "欣怡", "一诺", "雨桐", "宇航", "俊杰", "思雨", "佳怡", "晨曦", "子涵", "明轩", "诗涵", "嘉怡",
    "浩宇", "天佑", "若曦", "Ronnie", "Jayden", "Stanley", "Caleb", "Michael", "Ryan", "Nathan", "Owen",
    "Kai", "Luke", "Aaron", "Matthew", "Liam", "Ben", "Sam", "Tom", "Dan", "Alex", "Chris", "Mike",
    "Kevin", "Brian", "Eric", "Sean", "Victor", "Olivia", "Amelia", "Isla", "Ava", "Emily", "Isabella",
    "Mia", "Poppy", "Ella", "Lily", "Sophia", "Grace", "Evie", "Ruby", "Freya", "Chloe", "Daisy",
    "Sophie", "Alice", "Florence", "Ivy", "Harper", "Rosie", "Willow", "Millie", "Sienna", "Matilda",
    "Esme", "Phoebe", "Emma", "Lucy", "Maya", "Layla", "Holly", "Erin", "Emma", "さくら", "はると", "ゆい",
    "あおい", "ひなた", "そうた", "めい", "ゆうと", "りん", "かいと", "みお", "はるか", "ゆな", "こはる", "たくみ", "ひかり", "あかり",
    "れん", "そら", "ことね", "ゆずき", "Scarlett", "Ellie", "Jessica", "Luna", "Lola", "Zara", "Hannah", "Molly",
    "Eva", "Anna", "Lottie", "Megan", "Amy", "Kate", "Sarah", "Laura", "Nina", "Julia", "Clara",
    "Hazel", "Iris", "Violet", "Nora", "Stella", "Bella", "Elsie", "Mila", "Heidi", "Robyn", "Jade",
    "Beth", "Tara", "Kayla", "Paige", "Abby", "Buddy", "Sunny", "Pixie", "Bubbles", "Ziggy", "Biscuit",
    "Peanut", "Cookie", "Muffin", "Sparky", "Gizmo", "Noodle", "Leo", "민준", "서연", "지우", "서준", "하은",
    "도윤", "지민", "예준", "수아", "시우", "지아", "하준", "민서", "주원", "윤서", "지호", "채원", "건우", "다은", "현우", "유나",
    "梦琪", "志强", "建国", "丽娜", "婷婷", "晓东", "海涛", "文静", "雅琪", "家豪", "美玲", "志明", "春花", "秋月", "大伟", "小龙",
    "阿杰", "阿宝", "乐乐", "小 飞",
};

// Milliseconds since the device started, wrapping as a 32-bit tick count does.
int32_t TickCount()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    // Whole seconds and the rest are joined into milliseconds: 12 s and 345678901 ns give 12000 +
    // 345 = 12345.
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // The unsigned cast keeps the low 32 bits, so the count starts over after about 49.7 days;
    // from about 24.9 days on the signed result is negative, which a seed can be.
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

} // namespace

RandomAINameManager::RandomAINameManager() : m_nameList(std::begin(NAMES), std::end(NAMES))
{
}

void RandomAINameManager::Init()
{
    // Reseeding affects whoever draws from the shared generator afterwards, not just the shuffle
    // below.
    Platform::Random::Shared().InitState(TickCount());
    ListExtensions::Shuffle(m_nameList);
}

std::string RandomAINameManager::GetRandomName()
{
    std::string name = m_nameList[m_currentIndex];
    // The index stays within 0 to NAME_COUNT - 1: after 251 comes 252 % 252 = 0. The list is not
    // shuffled again at that point.
    m_currentIndex = (m_currentIndex + 1) % NAME_COUNT;
    return name;
}

} // namespace Core
