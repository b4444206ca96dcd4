#include "src/tls/TlsContext.h"

#include "platform/base/Utf16.h"

#include <mutex>

namespace quillon {

namespace {

SSL_CTX* MakeContext(const openssl::SslCalls& ssl, CertificateCallback callback)
{
    SSL_CTX* context = ssl.SSL_CTX_new(ssl.TLS_client_method());
    if (!context)
        return nullptr;
    ssl.SSL_CTX_ctrl(context, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
    // A TLS 1.2 renegotiation would make a write wait for a read, which sending from any thread
    // over memory buffers cannot do; servers that ask for one get a refusal and go on.
    ssl.SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION);
    ssl.SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    ssl.SSL_CTX_set_cert_verify_callback(context, callback, nullptr);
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

} // namespace quillon
