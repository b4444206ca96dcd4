/*
 * Seals data with CryptProtectData, opens it again with CryptUnprotectData, and checks what
 * happens when the bytes, the entropy or the key change in between. The key lives in protect.key
 * under the home directory the fixture sets up, so sealed data opens only while that directory is
 * the current one. Refusals are judged by the result and by the last error together. A key file
 * that had to be replaced appears in the damage report, which a test must take itself before
 * TearDown looks at it.
 */
#include "platform/registry/DataProtection.h"
#include "platform/registry/Registry.h"

#include "platform/base/LastError.h"
#include "platform/base/Utf16.h"
#include "tests/support/RegistryAccess.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace win {
namespace {

using quillon::test::ReadFile;
using quillon::test::TempHome;

using Bytes = std::vector<BYTE>;

// Lends the vector's own buffer without copying, so the vector must outlive the blob. The
// const_cast is there because the pointer in DATA_BLOB is not const. A null argument gives a blob
// of no bytes.
DATA_BLOB BlobOf(const Bytes* bytes)
{
    return bytes ? DATA_BLOB{static_cast<DWORD>(bytes->size()), const_cast<BYTE*>(bytes->data())} : DATA_BLOB{0, nullptr};
}

// Both directions through the Win32-shaped calls; nullopt on failure, with GetLastError kept.
std::optional<Bytes> Protect(const Bytes& data, const char16_t* description = nullptr, const Bytes* entropy = nullptr)
{
    DATA_BLOB in = BlobOf(&data);
    DATA_BLOB extra = BlobOf(entropy);
    DATA_BLOB out{};
    // Absent entropy is passed as a null pointer, not as a blob of size zero.
    if (!CryptProtectData(&in, description, entropy ? &extra : nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out))
        return std::nullopt;
    // The output buffer is the caller's to free, so its bytes are copied into a vector first.
    Bytes sealed(out.pbData, out.pbData + out.cbData);
    CryptMemFree(out.pbData);
    return sealed;
}

struct Opened {
    Bytes data;
    std::u16string description;
};

std::optional<Opened> Unprotect(const Bytes& sealed, const Bytes* entropy = nullptr)
{
    DATA_BLOB in = BlobOf(&sealed);
    DATA_BLOB extra = BlobOf(entropy);
    // Starts out as nonsense, so that the null checks below prove a failing call cleared it.
    DATA_BLOB out{12345, reinterpret_cast<BYTE*>(&in)};
    char16_t* description = nullptr;
    if (!CryptUnprotectData(&in, &description, entropy ? &extra : nullptr, nullptr, nullptr, 0, &out)) {
        EXPECT_EQ(out.pbData, nullptr);
        EXPECT_EQ(out.cbData, 0u);
        EXPECT_EQ(description, nullptr);
        return std::nullopt;
    }
    // The string is built straight from the pointer, so a successful call must give a description
    // even where none was sealed.
    Opened opened{Bytes(out.pbData, out.pbData + out.cbData), description};
    CryptMemFree(out.pbData);
    CryptMemFree(description);
    return opened;
}

// Two bytes for each char16_t in the host's byte order, without a terminator unless the view
// includes one: the 11 characters of channel-key become 22 bytes.
Bytes BytesOf(std::u16string_view text)
{
    const auto* first = reinterpret_cast<const BYTE*>(text.data());
    return Bytes(first, first + text.size() * sizeof(char16_t));
}

bool Contains(const Bytes& haystack, const Bytes& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// Taking the report also empties it, so a test that expects damage takes it and TearDown then
// finds nothing.
class ProtectTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(RegistryTakeDamageReport().empty()); }

    TempHome home;
};

TEST_F(ProtectTest, RoundTripKeepsDataAndDescriptionAndHidesTheData)
{
    Bytes large(100000);
    // Wraps modulo 256: index 9 gives 279, stored as 23.
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<BYTE>(i * 31);
    struct Row {
        const char* description;
        Bytes data;
        const char16_t* text;
    };
    const Row rows[] = {
        {"empty data", {}, nullptr},
        {"a password with its NUL", BytesOf(std::u16string_view(u"hunter2-s3cret\0", 15)), u"Pass"},
        {"binary with zero bytes", {0, 0, 1, 0, 255}, u""},
        {"100 kB", large, u"a longer description \u00e9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        auto sealed = Protect(row.data, row.text);
        ASSERT_TRUE(sealed);
        // The empty and five-byte rows are left out, being too short to rule out a match by
        // chance.
        if (row.data.size() >= 8) {
            EXPECT_FALSE(Contains(*sealed, row.data));
        }
        // A fresh nonce every time: the same secret never seals to the same bytes.
        EXPECT_NE(Protect(row.data, row.text), sealed);
        auto opened = Unprotect(*sealed);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->data, row.data);
        EXPECT_EQ(opened->description, row.text ? row.text : u"");
    }
}

TEST_F(ProtectTest, AlteredOrTruncatedDataFailsToOpen)
{
    const Bytes secret = BytesOf(u"channel-key");
    const auto sealed = Protect(secret);
    ASSERT_TRUE(sealed);
    struct Row {
        const char* description;
        Bytes data;
    };
    std::vector<Row> rows;
    // The 22-byte secret has to seal to more than 50 bytes for offset 50 to exist; the offsets
    // reach from the first byte to the last.
    for (std::size_t at : {std::size_t{0}, std::size_t{5}, std::size_t{30}, std::size_t{50}, sealed->size() - 1}) {
        Bytes altered = *sealed;
        altered[at] ^= 0x01;
        rows.push_back({"one bit flipped", altered});
    }
    rows.push_back({"last byte cut", Bytes(sealed->begin(), sealed->end() - 1)});
    rows.push_back({"only the header", Bytes(sealed->begin(), sealed->begin() + 28)});
    Bytes longer = *sealed;
    longer.push_back(0);
    rows.push_back({"a byte appended", longer});
    rows.push_back({"empty", {}});
    rows.push_back({"the plain text", secret});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        // Cleared for each row, so that the error read below cannot be left over from the row
        // before.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(Unprotect(row.data));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    }
    // The untouched copy still opens, so the failures came from the alterations and not from a
    // lost key.
    EXPECT_TRUE(Unprotect(*sealed));
}

TEST_F(ProtectTest, OnlyTheSameUserKeyAndEntropyOpen)
{
    const Bytes secret = BytesOf(u"server password");
    const Bytes entropy = {1, 2, 3};
    const Bytes otherEntropy = {1, 2, 4};
    const auto sealed = Protect(secret);
    const auto sealedWithEntropy = Protect(secret, nullptr, &entropy);
    ASSERT_TRUE(sealed && sealedWithEntropy);

    EXPECT_FALSE(Unprotect(*sealedWithEntropy));
    EXPECT_FALSE(Unprotect(*sealedWithEntropy, &otherEntropy));
    EXPECT_FALSE(Unprotect(*sealed, &entropy));
    ASSERT_TRUE(Unprotect(*sealedWithEntropy, &entropy));
    EXPECT_EQ(Unprotect(*sealedWithEntropy, &entropy)->data, secret);
    {
        // Another user's configuration directory has another key.
        TempHome otherUser;
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(Unprotect(*sealed));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    }
    // The first directory is current again once otherUser is gone, and its key still fits.
    EXPECT_TRUE(Unprotect(*sealed));
}

TEST_F(ProtectTest, KeyFileIsMadeOnceAndPrivate)
{
    // With no umask the file's mode is just what the code asked for. The umask belongs to the
    // whole process, so it goes back before the first assertion can return.
    const mode_t previous = umask(0);
    const std::string keyPath = home.File("protect.key");
    const auto sealed = Protect(BytesOf(u"first"));
    umask(previous);
    ASSERT_TRUE(sealed);
    struct stat info {};
    ASSERT_EQ(stat(keyPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    const std::string key = ReadFile(keyPath);
    ASSERT_TRUE(Protect(BytesOf(u"second")));
    EXPECT_EQ(ReadFile(keyPath), key);
}

TEST_F(ProtectTest, KeyFileOfTheWrongSizeIsMovedAsideAndReplaced)
{
    const auto sealed = Protect(BytesOf(u"before"));
    ASSERT_TRUE(sealed);
    const std::string keyPath = home.File("protect.key");
    const std::string damagedKey = ReadFile(keyPath).substr(0, 20);
    // The temporary stream closes at the end of the statement, so the 20 bytes are in the file
    // before Protect reads it.
    std::ofstream(keyPath, std::ios::binary | std::ios::trunc) << damagedKey;

    const auto sealedAfter = Protect(BytesOf(u"after"));
    ASSERT_TRUE(sealedAfter);
    const std::vector<RegistryDamage> report = RegistryTakeDamageReport();
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(Utf16ToUtf8(report[0].file), keyPath);
    EXPECT_EQ(ReadFile(Utf16ToUtf8(report[0].movedTo)), damagedKey);
    EXPECT_EQ(ReadFile(keyPath).size(), 32u);
    // What the lost key sealed stays sealed; the new key works.
    EXPECT_FALSE(Unprotect(*sealed));
    EXPECT_TRUE(Unprotect(*sealedAfter));
}

TEST_F(ProtectTest, RefusesMissingArguments)
{
    BYTE byte = 1;
    DATA_BLOB in{1, &byte};
    DATA_BLOB pointerless{4, nullptr};
    DATA_BLOB out{};
    // Called with the result, so that the error is read right after each call.
    auto expectRefused = [](const char* description, BOOL result) {
        EXPECT_EQ(result, FALSE) << description;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << description;
    };
    expectRefused("protect without input", CryptProtectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out));
    expectRefused("protect without output", CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
    expectRefused("protect a size without bytes",
                  CryptProtectData(&pointerless, nullptr, nullptr, nullptr, nullptr, 0, &out));
    expectRefused("unprotect without input", CryptUnprotectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out));
    expectRefused("unprotect without output", CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
    // None of the refused calls left a buffer in out.
    EXPECT_EQ(out.pbData, nullptr);
}

} // namespace
} // namespace win
