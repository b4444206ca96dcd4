#pragma once
// OpenSSL 3 (libcrypto, libssl) loaded on first use and never unloaded: OpenSSL keeps thread-local
// state and exit handlers that outlive any unload. The program links neither library; every call goes
// through these tables, typed from OpenSSL's own declarations so that a mismatch does not compile.

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace quillon::openssl {

// Each list names every function once: the tables and the binding walk it.
#define QUILLON_LIBCRYPTO_CALLS(CALL) \
    CALL(ERR_clear_error) \
    CALL(ERR_get_error) \
    CALL(ERR_peek_last_error) \
    CALL(ERR_error_string_n) \
    CALL(ERR_reason_error_string) \
    CALL(EVP_sha256) \
    CALL(EVP_Digest) \
    CALL(HMAC) \
    CALL(PKCS5_PBKDF2_HMAC) \
    CALL(RAND_bytes) \
    CALL(BIO_new) \
    CALL(BIO_new_file) \
    CALL(BIO_s_mem) \
    CALL(BIO_free) \
    CALL(BIO_read) \
    CALL(BIO_write) \
    CALL(BIO_ctrl) \
    CALL(BIO_ctrl_pending) \
    CALL(PEM_read_bio_PrivateKey) \
    CALL(EVP_PKEY_free) \
    CALL(EVP_PKEY_get_base_id) \
    CALL(EVP_PKEY_CTX_new) \
    CALL(EVP_PKEY_CTX_free) \
    CALL(EVP_PKEY_sign_init) \
    CALL(EVP_PKEY_sign) \
    CALL(X509_digest) \
    CALL(X509_get_subject_name) \
    CALL(X509_get_issuer_name) \
    CALL(X509_NAME_print_ex) \
    CALL(X509_get0_notBefore) \
    CALL(X509_get0_notAfter) \
    CALL(ASN1_TIME_to_tm) \
    CALL(X509_verify_cert) \
    CALL(X509_verify_cert_error_string) \
    CALL(X509_STORE_CTX_get_error) \
    CALL(X509_STORE_CTX_set_error) \
    CALL(X509_STORE_CTX_get0_cert) \
    CALL(X509_STORE_CTX_get_ex_data) \
    CALL(X509_VERIFY_PARAM_set1_ip_asc) \
    CALL(X509_free) \
    CALL(X509_get_ext_d2i) \
    CALL(GENERAL_NAMES_free) \
    CALL(OPENSSL_sk_num) \
    CALL(OPENSSL_sk_value) \
    CALL(ASN1_STRING_get0_data) \
    CALL(ASN1_STRING_length) \
    CALL(X509_NAME_get_index_by_NID) \
    CALL(X509_NAME_get_entry) \
    CALL(X509_NAME_ENTRY_get_data)

#define QUILLON_LIBSSL_CALLS(CALL) \
    CALL(TLS_client_method) \
    CALL(SSL_CTX_new) \
    CALL(SSL_CTX_free) \
    CALL(SSL_CTX_ctrl) \
    CALL(SSL_CTX_set_options) \
    CALL(SSL_CTX_set_default_verify_dir) \
    CALL(SSL_CTX_load_verify_locations) \
    CALL(SSL_CTX_set_verify) \
    CALL(SSL_CTX_set_cert_verify_callback) \
    CALL(SSL_get_ex_data_X509_STORE_CTX_idx) \
    CALL(SSL_new) \
    CALL(SSL_free) \
    CALL(SSL_ctrl) \
    CALL(SSL_set_bio) \
    CALL(SSL_set_connect_state) \
    CALL(SSL_set_ex_data) \
    CALL(SSL_get_ex_data) \
    CALL(SSL_set1_host) \
    CALL(SSL_get0_param) \
    CALL(SSL_use_certificate_chain_file) \
    CALL(SSL_use_PrivateKey_file) \
    CALL(SSL_check_private_key) \
    CALL(SSL_set_default_passwd_cb) \
    CALL(SSL_do_handshake) \
    CALL(SSL_is_init_finished) \
    CALL(SSL_read_ex) \
    CALL(SSL_write_ex) \
    CALL(SSL_get_error) \
    CALL(SSL_shutdown) \
    CALL(SSL_get_shutdown) \
    CALL(SSL_get_version) \
    CALL(SSL_get_current_cipher) \
    CALL(SSL_CIPHER_get_name) \
    CALL(SSL_get0_peer_certificate)

#define QUILLON_OPENSSL_MEMBER(name) decltype(&::name) name = nullptr;

struct CryptoCalls {
    QUILLON_LIBCRYPTO_CALLS(QUILLON_OPENSSL_MEMBER)
};

struct SslCalls : CryptoCalls {
    QUILLON_LIBSSL_CALLS(QUILLON_OPENSSL_MEMBER)
};

#undef QUILLON_OPENSSL_MEMBER

// libcrypto's calls, loading the library on the first call (any thread); null when it cannot be
// loaded or lacks one of them.
const CryptoCalls* Crypto();
// libssl's and libcrypto's calls, loading both on the first call; null when either cannot be loaded.
const SslCalls* Ssl();

} // namespace quillon::openssl
