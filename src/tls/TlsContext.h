#pragma once
// The TLS client settings connections share: TLS 1.2 or later, the peer's certificate checked by
// our own callback, trust from the system's certificate folder or from a file of the user's.

#include "src/tls/OpenSslLibrary.h"

#include <string>

namespace quillon {

// Called with the store of the server's chain; the SSL object's first extra-data slot holds what
// was given to SSL_set_ex_data for it. Returns 1 to go on, 0 to refuse.
using CertificateCallback = int (*)(X509_STORE_CTX* store, void* unused);

// The context for the system's trust store, made on the first call and kept: the store is looked up
// by folder, certificate by certificate, so no bundle is parsed and held.
SSL_CTX* SharedTlsContext(const openssl::SslCalls& ssl, CertificateCallback callback);
// A context that trusts only the certificates in `caFile`; null with the reason in `error`. The
// caller frees it (SSL objects made from it hold it on).
SSL_CTX* NewTlsContext(const openssl::SslCalls& ssl, CertificateCallback callback, const std::string& caFile,
                       std::u16string& error);

} // namespace quillon
