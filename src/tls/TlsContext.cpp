#include "src/tls/TlsContext.h"

#include "platform/base/Utf16.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace quillon {

namespace {

SSL_CTX* MakeContext(const openssl::SslCalls& ssl, CertificateCallback callback)
{
    SSL_CTX* context = ssl.SSL_CTX_new(ssl.TLS_client_method());
    if (!context)
        return nullptr;
    ssl.SSL_CTX_ctrl(context, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
    // The fast key exchanges first: a system configuration that puts P-384 first (Debian's can)
    // makes each handshake cost several times as much on both sides. Every group stays allowed.
    static char groups[] = "X25519:P-256:P-384:P-521:X448";
    ssl.SSL_CTX_ctrl(context, SSL_CTRL_SET_GROUPS_LIST, 0, groups);
    // A TLS 1.2 renegotiation would make a write wait for a read, which sending from any thread
    // over memory buffers cannot do; servers that ask for one get a refusal and go on.
    ssl.SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION);
    ssl.SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    ssl.SSL_CTX_set_cert_verify_callback(context, callback, nullptr);
    return context;
}

// The last CA file's context, known by the file's path, size and time of writing.
struct CaFileContext {
    std::mutex lock;
    std::string file;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    SSL_CTX* context = nullptr;
};

CaFileContext& LastCaFileContext()
{
    static CaFileContext last;
    return last;
}

SSL_CTX* LoadCaFileContext(const openssl::SslCalls& ssl, CertificateCallback callback, const std::string& caFile,
                           std::u16string& error)
{
    ssl.ERR_clear_error();
    SSL_CTX* context = MakeContext(ssl, callback);
    if (!context) {
        error = u"the TLS library could not make a context";
        return nullptr;
    }
    if (ssl.SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr) != 1) {
        ssl.ERR_clear_error();
        ssl.SSL_CTX_free(context);
        error = u"the CA file " + win::Utf8ToUtf16(caFile) + u" holds no certificate that can be read";
        return nullptr;
    }
    return context;
}

} // namespace

SSL_CTX* SharedTlsContext(const openssl::SslCalls& ssl, CertificateCallback callback)
{
    static std::once_flag once;
    static SSL_CTX* shared = nullptr;
    std::call_once(once, [&] {
        SSL_CTX* context = MakeContext(ssl, callback);
        if (context && ssl.SSL_CTX_set_default_verify_dir(context) != 1) {
            ssl.SSL_CTX_free(context);
            context = nullptr;
        }
        shared = context;
    });
    return shared;
}

SSL_CTX* NewTlsContext(const openssl::SslCalls& ssl, CertificateCallback callback, const std::string& caFile,
                       std::u16string& error)
{
    std::error_code sizeError;
    std::error_code timeError;
    std::uintmax_t size = std::filesystem::file_size(caFile, sizeError);
    std::filesystem::file_time_type written = std::filesystem::last_write_time(caFile, timeError);
    bool known = !sizeError && !timeError;
    CaFileContext& last = LastCaFileContext();
    std::lock_guard guard(last.lock);
    if (known && last.context && last.file == caFile && last.size == size && last.written == written) {
        ssl.SSL_CTX_up_ref(last.context);
        return last.context;
    }
    SSL_CTX* context = LoadCaFileContext(ssl, callback, caFile, error);
    if (context && known) {
        if (last.context)
            ssl.SSL_CTX_free(last.context);
        ssl.SSL_CTX_up_ref(context);
        last.context = context;
        last.file = caFile;
        last.size = size;
        last.written = written;
    }
    return context;
}

} // namespace quillon
