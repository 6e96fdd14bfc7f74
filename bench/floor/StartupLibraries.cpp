// Beside the start-up benchmark's floor: a program that links the libraries the game links
// (the transfer engine and what it loads, TLS, SQLite, the image and compression libraries)
// and exits at once. Its time is what the system's loader spends mapping and binding them at
// every start, before any code of the game runs.
//
//   startup_libraries
#include <curl/curl.h>
#include <jpeglib.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <png.h>
#include <sqlite3.h>
#include <zlib.h>

#include <cstdio>

int main(int argc, char**)
{
    // Never true when the benchmark runs it; the calls only make each library a real
    // dependency, as it is of the game.
    if (argc > 100)
    {
        jpeg_error_mgr errors;
        std::printf("%s %s %u %s %lu %p %p\n", curl_version(), sqlite3_libversion(), png_access_version_number(),
                    zlibVersion(), OpenSSL_version_num(), static_cast<const void*>(TLS_method()),
                    static_cast<void*>(jpeg_std_error(&errors)));
    }
    return 0;
}
