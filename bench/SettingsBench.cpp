// Saving and loading the settings: a full tree (61 event formats, 20 hosts with passwords, 50
// favourites with keys) through the registry's SQLite file in a temporary configuration
// directory (under $TMPDIR, so the figures are those of the disk that holds it).

#include "src/settings/Options.h"

#include "platform/base/Utf16.h"
#include "platform/registry/Registry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace {

using namespace quillon;

constexpr std::u16string_view SettingsPath = u"Software\\Brightwell\\Quillon";

// QUILLON_HOME points at a fresh directory for the life of the object.
class TemporaryHome {
public:
    TemporaryHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX").string();
        // mkdtemp fills in the X's in place, so the pattern becomes the real path only on success.
        // On failure path_ stays empty, which is what valid() tests before a benchmark saves
        // anything.
        if (mkdtemp(pattern.data()))
            path_ = pattern;
        setenv("QUILLON_HOME", path_.c_str(), 1);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;
    ~TemporaryHome()
    {
        unsetenv("QUILLON_HOME");
        // The error_code overload keeps remove_all from throwing on a file system error, which
        // would end the program from inside a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    bool valid() const { return !path_.empty(); }

private:
    std::string path_;
};

Options FullTree()
{
    Options options;
    options.ApplyDefaults();
    for (int i = 0; i < 20; ++i) {
        const std::u16string number = win::Utf8ToUtf16(std::to_string(i));
        // Ports run from 6660 to 6679, so each host differs in name, port and password.
        options.hosts.Append({u"irc" + number + u".example.org", static_cast<std::uint16_t>(6660 + i),
                              u"server password " + number});
    }
    // The entry is looked up after the last Append, so no later append can disturb the pointer
    // given to SetCurrent.
    HostEntry* current = nullptr;
    options.hosts.GetEntry(3, current);
    options.hosts.SetCurrent(current);
    for (int i = 0; i < 50; ++i) {
        const std::u16string number = win::Utf8ToUtf16(std::to_string(i));
        options.favourites.AddFavourite(u"#channel" + number, u"key" + number, i % 2 == 0);
    }
    // Runs after ApplyDefaults and lengthens each format, so none is saved with its default text.
    for (std::size_t i = 0; i < options.formats.Count(); ++i)
        options.formats.GetEntry(i)->Format += u" (changed)";
    return options;
}

void BM_OptionsSave(benchmark::State& state)
{
    TemporaryHome home;
    const Options options = FullTree();
    // This first save is outside the timing: it proves that the registry works, and the timed
    // saves then write the same unchanged tree to a path that has been saved before.
    if (!home.valid() || win::FAILED(options.Save(win::HKEY_CURRENT_USER, SettingsPath))) {
        state.SkipWithError("no registry");
        return;
    }
    for (auto _ : state) {
        if (win::FAILED(options.Save(win::HKEY_CURRENT_USER, SettingsPath)))
            state.SkipWithError("Save failed");
    }
}
BENCHMARK(BM_OptionsSave)->Unit(benchmark::kMillisecond);

void BM_OptionsLoad(benchmark::State& state)
{
    TemporaryHome home;
    // The tree is built, saved and dropped before the timing starts, so only reading it back is
    // measured.
    if (!home.valid() || win::FAILED(FullTree().Save(win::HKEY_CURRENT_USER, SettingsPath))) {
        state.SkipWithError("no registry");
        return;
    }
    for (auto _ : state) {
        // A fresh object for each pass keeps earlier loads from leaving entries behind; making and
        // destroying it is part of the measured time.
        Options options;
        if (win::FAILED(options.Load(win::HKEY_CURRENT_USER, SettingsPath)))
            state.SkipWithError("Load failed");
        benchmark::DoNotOptimize(options.hosts.Count());
    }
}
BENCHMARK(BM_OptionsLoad)->Unit(benchmark::kMillisecond);

} // namespace
