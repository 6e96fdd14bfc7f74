// The floor of the start-up benchmark: what any program in the game's place does before its
// first frame, and nothing else. It starts (the C++ runtime and SQLite linked), opens a SQLite
// file in the data folder as durably as the game's preferences (on a first start it creates
// its table in one transaction), reads it, reads every packaged asset file, and exits.
//
//   startup_floor <data folder> <assets folder>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: startup_floor <data folder> <assets folder>\n");
        return 2;
    }
    const std::filesystem::path data = argv[1];
    const std::filesystem::path assets = argv[2];
    std::error_code error;
    std::filesystem::create_directories(data, error);

    sqlite3* db = nullptr;
    if (sqlite3_open_v2((data / "floor.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
    {
        std::fprintf(stderr, "startup_floor: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN IMMEDIATE; CREATE TABLE IF NOT EXISTS floor(key TEXT PRIMARY KEY, value); COMMIT",
                 nullptr, nullptr, nullptr);
    size_t rows = 0;
    sqlite3_exec(
        db, "SELECT key, value FROM floor",
        [](void* count, int, char**, char**) {
            ++*static_cast<size_t*>(count);
            return 0;
        },
        &rows, nullptr);
    sqlite3_close(db);

    size_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(assets, error))
    {
        if (entry.is_regular_file(error))
        {
            std::ifstream file(entry.path(), std::ios::binary);
            std::string content(static_cast<size_t>(entry.file_size(error)), '\0');
            file.read(content.data(), static_cast<std::streamsize>(content.size()));
            bytes += static_cast<size_t>(file.gcount());
        }
    }
    std::printf("%zu rows, %zu asset bytes\n", rows, bytes);
    return 0;
}
