// The loopback backend as a program of its own, so the game can be run against it:
//
//   test_backend --folder DIR [--ca-out FILE] [--no-verify] [--hold-upload-replies N]
//   zorblit --backend <printed address> --ca-file <printed CA file>
//
// GET requests are answered from DIR/<endpoint>.json, which holds the reply's "resources"
// ({"hits": {...}, "order": [...], "helper_objects": {...}}); paths ending in ".bundle" are
// answered with DIR/<path> as it stands (tools/postcard_bundle_tool writes sample postcards and
// their bundles); POST "users" creates players;
// each player has a bank and an inventory that uploads to "partial-online-data" change. Every
// call is printed, and every uploaded change with what became of it:
//   change <player> #<index> <bank|base_inventory> <code> <amount> applied
//   change <player> #<index> ... already applied       (sent again; changes nothing)
// It runs until interrupted (Ctrl-C).

#include "support/TestBackend.h"
#include "support/TestCertificates.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Set by the signal handler and polled by the main loop, which then leaves normally so that the
// backend stops and the temporary certificate folder is removed.
std::atomic<bool> g_stop{false};

// Does nothing but set the flag, because very little else, printing included, is allowed inside a
// signal handler.
void OnSignal(int)
{
    g_stop = true;
}

int Usage(const char* error)
{
    if (error != nullptr)
    {
        std::cerr << "test_backend: " << error << "\n";
    }
    std::cerr << "usage: test_backend --folder DIR [--ca-out FILE] [--no-verify] [--hold-upload-replies N]\n"
                 "  --folder DIR    serve GET <endpoint> from DIR/<endpoint>.json (the reply's resources)\n"
                 "                  and GET <path>.bundle from DIR/<path>.bundle as it is\n"
                 "  --ca-out FILE   also copy the CA certificate to FILE (for zorblit --ca-file)\n"
                 "  --no-verify     accept request signatures it cannot check (players made by an earlier run)\n"
                 "  --hold-upload-replies N\n"
                 "                  apply the next N change-log uploads but hold their replies back 30 s\n"
                 "                  (to kill a client that has sent changes the backend applied)\n";
    // Doubles as the exit code: 2 for a wrong command line, 0 when help was asked for. Failures at
    // run time return 1 instead.
    return error != nullptr ? 2 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::filesystem::path folder;
    std::filesystem::path caOut;
    bool verify = true;
    int holdReplies = 0;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--help" || args[i] == "-h")
        {
            return Usage(nullptr);
        }
        // Checked once for all the options that take a value, so the ++i in the branches below
        // cannot run past the end.
        if ((args[i] == "--folder" || args[i] == "--ca-out" || args[i] == "--hold-upload-replies") &&
            i + 1 >= args.size())
        {
            return Usage((args[i] + " needs a value").c_str());
        }
        if (args[i] == "--folder")
        {
            // The increment consumes the value, and the loop's own increment then moves on to the
            // next option. With "--folder data --no-verify", index 0 takes index 1 as its value
            // and the loop continues at index 2.
            folder = args[++i];
        }
        else if (args[i] == "--no-verify")
        {
            verify = false;
        }
        else if (args[i] == "--ca-out")
        {
            caOut = args[++i];
        }
        else if (args[i] == "--hold-upload-replies")
        {
            const std::string& count = args[++i];
            char* end = nullptr;
            const long value = std::strtol(count.c_str(), &end, 10);
            // Text after the number, as in "12x", leaves end short of the terminator. A number too
            // large for long is clamped by strtol to the largest long and so fails the upper
            // limit; the range also makes the cast to int lossless.
            if (count.empty() || *end != '\0' || value < 0 || value > 1000)
            {
                return Usage("--hold-upload-replies takes a whole number from 0 to 1000");
            }
            holdReplies = static_cast<int>(value);
        }
        else
        {
            return Usage(("unknown option '" + args[i] + "'").c_str());
        }
    }
    if (folder.empty())
    {
        return Usage("--folder is required");
    }
    if (!std::filesystem::is_directory(folder))
    {
        std::cerr << "test_backend: " << folder << " is not a folder\n";
        return 1;
    }

    try
    {
        // Declared before the backend, so it is destroyed after it. Its folder disappears when
        // this block ends, and every run makes a new CA.
        TestSupport::TestCertificates certificates("Zorblit Loopback Backend CA");
        std::filesystem::path caFile = certificates.CaFile();
        if (!caOut.empty())
        {
            // The copy outlives this process, unlike the original. An older copy is replaced
            // because it would not match the CA of this run; a failed copy throws and ends the
            // program through the handler below.
            std::filesystem::copy_file(certificates.CaFile(), caOut, std::filesystem::copy_options::overwrite_existing);
            caFile = caOut;
        }
        TestSupport::TestBackend backend(certificates);
        // The folder, signature checking and upload behaviour are all set before Start, so that
        // they apply from the first request on.
        backend.ServeFolder(std::filesystem::absolute(folder));
        backend.SetVerifySignatures(verify);
        TestSupport::UploadBehaviour uploads;
        uploads.holdReplies = holdReplies;
        backend.SetUploadBehaviour(uploads);
        backend.Start();

        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        // Flushed explicitly, since output to a pipe is buffered and a script waiting for the
        // address would not see it.
        std::cout << "backend address: " << backend.BaseUrl() << "\n"
                  << "CA file: " << caFile.string() << "\n"
                  << "run: zorblit --backend " << backend.BaseUrl() << " --ca-file " << caFile.string() << "\n"
                  << std::flush;
        // These count the entries already printed from each list. With 3 calls reported and 5 now
        // in the list, a pass prints those at index 3 and 4. This relies on the lists only
        // growing.
        size_t reported = 0;
        size_t reportedChanges = 0;
        size_t reportedConsents = 0;
        while (!g_stop)
        {
            // Sets the pace of polling and also how soon a signal is noticed: the pass under way
            // finishes first, so entries already there are still printed.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const auto calls = backend.Calls();
            for (; reported < calls.size(); ++reported)
            {
                const auto& call = calls[reported];
                std::cout << call.http.method << " " << call.endpoint
                          << (call.signedCall ? (call.signatureValid ? " (signed)" : " (bad signature)") : "") << "\n"
                          << std::flush;
            }
            const auto consents = backend.ConsentEntries();
            for (; reportedConsents < consents.size(); ++reportedConsents)
            {
                const auto& consent = consents[reportedConsents];
                std::cout << "consent " << (consent.playerId.empty() ? "(no player)" : consent.playerId) << " "
                          << consent.consentId << " " << consent.status << " at " << consent.deviceTime << "\n"
                          << std::flush;
            }
            // Each list is fetched separately, so the output is in order within one kind of entry
            // but not across kinds. A change that arrives after the calls were fetched can be
            // printed before its own call.
            const auto changes = backend.MutationRecords();
            for (; reportedChanges < changes.size(); ++reportedChanges)
            {
                const auto& change = changes[reportedChanges];
                std::cout << "change " << change.playerId << " #" << change.index << " " << change.objectType << " "
                          << change.code << " " << (change.amount > 0 ? "+" : "") << change.amount << " "
                          << (change.applied ? "applied" : "already applied") << "\n"
                          << std::flush;
            }
        }
        backend.Stop();
    }
    catch (const std::exception& error)
    {
        std::cerr << "test_backend: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
