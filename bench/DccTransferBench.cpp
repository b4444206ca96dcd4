// DCC file transfer throughput over a private IRC server on loopback: the time from the receiver's
// accept of an offer until it has every byte, over several rounds of one file of random bytes.
//
//   dcc_transfer_bench [--mb=N] [--rounds=N]      (MB here is 1,048,576 bytes)
//
// Each direction is one function with the Measure signature below, listed in Directions.

#include "tests/support/IrcServer.h"
#include "tests/support/IrssiPeer.h"
#include "tests/support/TempHome.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using quillon::testing::IrcServer;
using quillon::testing::IrssiPeer;

constexpr double Megabyte = 1024.0 * 1024.0;
constexpr auto Patience = 30s;
constexpr auto TransferPatience = 600s;

// What every direction shares: the server, the file to send and a folder for its peers.
struct BenchContext {
    const IrcServer& server;
    std::string source;  // a file of random bytes
    std::string name;    // its name without the folder
    std::uintmax_t size = 0;
    std::string work;    // a folder the direction may fill
    int rounds = 5;
};

// Seconds of each round, or nothing with the reason in `error`.
using Measure = std::function<std::optional<std::vector<double>>(const BenchContext&, std::string& error)>;

bool MakeRandomFile(const std::string& path, std::uintmax_t size)
{
    std::ofstream out(path, std::ios::binary);
    std::mt19937_64 generator(20240601);
    std::vector<std::uint64_t> block(1 << 17);
    for (std::uintmax_t written = 0; written < size && out;) {
        for (auto& word : block)
            word = generator();
        auto count = static_cast<std::streamsize>(std::min<std::uintmax_t>(size - written, block.size() * sizeof block[0]));
        out.write(reinterpret_cast<const char*>(block.data()), count);
        written += static_cast<std::uintmax_t>(count);
    }
    return static_cast<bool>(out);
}

bool SameBytes(const std::string& left, const std::string& right)
{
    std::ifstream a(left, std::ios::binary);
    std::ifstream b(right, std::ios::binary);
    std::vector<char> bufferA(1 << 20);
    std::vector<char> bufferB(1 << 20);
    while (a && b) {
        a.read(bufferA.data(), static_cast<std::streamsize>(bufferA.size()));
        b.read(bufferB.data(), static_cast<std::streamsize>(bufferB.size()));
        if (a.gcount() != b.gcount() || std::memcmp(bufferA.data(), bufferB.data(), static_cast<std::size_t>(a.gcount())) != 0)
            return false;
    }
    return a.eof() && b.eof();
}

std::optional<std::vector<double>> MeasureIrssiToIrssi(const BenchContext& context, std::string& error)
{
    std::string senderFiles = context.work + "/irssi-sender";
    std::string receiverFiles = context.work + "/irssi-receiver";
    std::filesystem::create_directories(senderFiles);
    std::filesystem::create_directories(receiverFiles);
    IrssiPeer sender(context.server.Port(), "sender", senderFiles);
    IrssiPeer receiver(context.server.Port(), "receiver", receiverFiles);
    if (!sender.Error().empty() || !receiver.Error().empty()) {
        error = sender.Error() + receiver.Error();
        return std::nullopt;
    }
    std::string received = receiverFiles + "/" + context.name;
    std::string size = std::to_string(context.size);
    std::vector<double> seconds;
    for (int round = 0; round < context.rounds; ++round) {
        std::filesystem::remove(received);
        if (!sender.Command("/dcc send receiver \"" + context.source + "\"")
            || !receiver.WaitForEvent("request\ttype=get\tnick=sender\tfile=" + context.name, Patience)) {
            error = "the offer did not arrive\n" + sender.Describe() + receiver.Describe();
            return std::nullopt;
        }
        auto start = std::chrono::steady_clock::now();
        std::string closed;
        if (!receiver.Command("/dcc get sender \"" + context.name + "\"")
            || !receiver.WaitForEvent("closed\ttype=get\tnick=sender\tfile=" + context.name, TransferPatience, &closed)) {
            error = "the transfer did not end\n" + receiver.Describe();
            return std::nullopt;
        }
        auto end = std::chrono::steady_clock::now();
        if (IrssiPeer::Field(closed, "transferred") != size) {
            error = "the receiver closed with a short file: " + closed;
            return std::nullopt;
        }
        if (!sender.WaitForEvent("closed\ttype=send\tnick=receiver\tfile=" + context.name, Patience)) {
            error = "the sender did not close\n" + sender.Describe();
            return std::nullopt;
        }
        if (!SameBytes(context.source, received)) {
            error = "the received file differs from the one sent";
            return std::nullopt;
        }
        seconds.push_back(std::chrono::duration<double>(end - start).count());
    }
    return seconds;
}

struct Direction {
    const char* name;
    Measure measure;
};

const Direction Directions[] = {
    {"irssi -> irssi", MeasureIrssiToIrssi},
};

void Report(const char* name, std::vector<double> seconds, std::uintmax_t size)
{
    std::vector<double> rates;
    for (double s : seconds)
        rates.push_back(static_cast<double>(size) / Megabyte / s);
    std::printf("%s:", name);
    for (double rate : rates)
        std::printf(" %.1f", rate);
    std::sort(rates.begin(), rates.end());
    std::printf(" MB/s\n  median %.1f MB/s, min %.1f, max %.1f (%zu rounds of %.0f MB)\n", rates[rates.size() / 2],
                rates.front(), rates.back(), rates.size(), static_cast<double>(size) / Megabyte);
}

std::optional<long> Option(const std::string& argument, const std::string& name)
{
    std::string prefix = "--" + name + "=";
    if (argument.rfind(prefix, 0) != 0)
        return std::nullopt;
    return std::strtol(argument.c_str() + prefix.size(), nullptr, 10);
}

} // namespace

int main(int argc, char** argv)
{
    long megabytes = 200;
    long rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (auto value = Option(argv[i], "mb"))
            megabytes = *value;
        else if (auto value = Option(argv[i], "rounds"))
            rounds = *value;
        else {
            std::fprintf(stderr, "usage: %s [--mb=N] [--rounds=N]\n", argv[0]);
            return 2;
        }
    }
    if (megabytes < 1 || rounds < 1) {
        std::fprintf(stderr, "--mb and --rounds must be 1 or more\n");
        return 2;
    }

    IrcServer server;
    if (!server.Error().empty()) {
        std::fprintf(stderr, "%s\n", server.Error().c_str());
        return 1;
    }
    quillon::test::TempDirectory folder;
    const BenchContext context{server, folder.File("bench.bin"), "bench.bin",
                               static_cast<std::uintmax_t>(megabytes) * 1024u * 1024u, folder.path(),
                               static_cast<int>(rounds)};
    if (!MakeRandomFile(context.source, context.size)) {
        std::fprintf(stderr, "cannot write %s\n", context.source.c_str());
        return 1;
    }

    int failures = 0;
    for (const auto& direction : Directions) {
        std::string error;
        auto seconds = direction.measure(context, error);
        if (!seconds) {
            std::fprintf(stderr, "%s: %s\n", direction.name, error.c_str());
            ++failures;
            continue;
        }
        Report(direction.name, *seconds, context.size);
    }
    return failures == 0 ? 0 : 1;
}
