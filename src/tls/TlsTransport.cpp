/*
 * Runs a TLS client on top of a plain socket transport, with OpenSSL working on two memory buffers
 * instead of the socket. Received bytes are put in the input buffer by OnRead and processed in
 * OnReadDone, which first drives the handshake and then decrypts for the owner's sink. Outgoing
 * plaintext is encrypted by Send into the output buffer, which FlushLocked passes to the wire. The
 * phase decides what each report from the wire means, and a failure before the session opens
 * reaches the sink as the result of the connect. TlsTransport itself only forwards to the engine.
 */
#include "src/tls/TlsTransport.h"

#include "src/net/sockets/SocketAddress.h"
#include "src/net/sockets/SocketTransport.h"
#include "src/net/TransportSink.h"
#include "src/tls/CertificateCheck.h"
#include "src/tls/OpenSslLibrary.h"
#include "src/tls/TlsContext.h"
#include "src/net/TlsErrors.h"

#include "platform/base/Format.h"
#include "platform/base/Utf16.h"

#include <atomic>
#include <mutex>

namespace quillon {

namespace {

// A sink takes at most this many bytes per OnRead.
constexpr std::size_t ChunkBytes = 510;
// What one SSL_read may produce: a whole record.
constexpr std::size_t ReadSliceBytes = 16 * 1024;

// Connect sets Connecting, the wire's success leads to Handshaking, and a finished handshake to
// Open. Failure or closing leads to Closed, from which Connect may start again. Idle is the state
// before the first Connect and after one the wire refused to start.
enum class Phase { Idle, Connecting, Handshaking, Open, Closed };

// The first two bytes of anything a TLS server sends: a record type (change cipher spec, alert,
// handshake, application data, heartbeat), then the major version 3.
bool StartsTlsRecord(unsigned char type, unsigned char major) { return type >= 0x14 && type <= 0x18 && major == 0x03; }

// "TLSv1.3" as people write it: "TLS 1.3".
std::u16string ProtocolName(const char* version)
{
    std::string text = version ? version : "TLS";
    // "TLSv1.2" loses its first four characters and becomes "TLS 1.2"; text without that prefix is
    // kept.
    if (text.rfind("TLSv", 0) == 0)
        text = "TLS " + text.substr(4);
    return win::Utf8ToUtf16(text);
}

// A key that asks for a passphrase is reported as unreadable rather than prompting on a terminal.
int NoPassphrase(char*, int, int, void*) { return 0; }

// An address in brackets ("[::1]") as the resolver and the certificate check want it.
std::u16string BareHost(std::u16string_view host)
{
    // The size is tested first because front() and back() need a view that is not empty. "[::1]"
    // has 5 characters, and the 3 from position 1 are kept: "::1".
    if (host.size() >= 2 && host.front() == u'[' && host.back() == u']')
        host = host.substr(1, host.size() - 2);
    return std::u16string(host);
}

} // namespace

// Runs OpenSSL over two memory buffers between the owner and a plain socket transport. Everything
// that touches the SSL object holds `lock_`; the owner's sink is only ever called without it, and
// after each call the engine checks that it still exists (the sink may delete the transport).
class TlsTransport::Engine final : public TransportSink {
public:
    Engine(SocketNotify& notify, TlsSettings settings) : settings_(std::move(settings))
    {
        wire_.SetNotify(&notify);
        // The wire reports to the engine, which decides what the owner's sink gets to hear.
        wire_.SetReader(this);
    }

    ~Engine()
    {
        *alive_ = false;
        {
            std::lock_guard guard(lock_);
            // Only an open session says goodbye to the server; this has to happen before the
            // session is freed.
            if (phase_ == Phase::Open)
                ShutdownLocked();
            FreeSessionLocked();
        }
        // Nothing more reaches this engine; the wire's own destructor still lets the queued bytes
        // (the close_notify above) go.
        wire_.SetReader(nullptr);
    }

    void SetReader(TransportSink* sink) { sink_ = sink; }

    // Clears what an earlier attempt left and builds the TLS session before the wire starts.
    // `host_` is set first because MakeSessionLocked puts it into the name check. A failed setup
    // does not stop the wire's connect: it is kept in `setupFailure_` until the wire reports
    // success.
    win::HRESULT Connect(std::u16string_view host, std::uint16_t port)
    {
        host_ = BareHost(host);
        port_ = port;
        refusal_.reset();
        failureText_.clear();
        setupFailure_ = win::S_OK;
        plain_.clear();
        firstBytes_.clear();
        {
            std::lock_guard guard(lock_);
            // Uses the old `ssl_`, so it comes before that pointer is fetched again.
            FreeSessionLocked();
            pending_.clear();
            decision_ = {};
            sessionText_.clear();
            phase_ = Phase::Connecting;
            ssl_ = openssl::Ssl();
            if (!ssl_)
                SetupFailed(TLS_E_LIBRARY, u"the TLS library (libssl 3) could not be loaded");
            else
                MakeSessionLocked();
        }
        // A setup failure is reported as the outcome of the connect, like any other.
        win::HRESULT result = wire_.Connect(host_, port);
        // The attempt never started, so the phase set above is taken back and IsOpen says false
        // again. The session stays until the next Connect or the destructor frees it.
        if (win::FAILED(result)) {
            std::lock_guard guard(lock_);
            phase_ = Phase::Idle;
        }
        return result;
    }

    win::HRESULT Close()
    {
        {
            std::lock_guard guard(lock_);
            if (phase_ == Phase::Open)
                ShutdownLocked();
            phase_ = Phase::Closed;
            pending_.clear();
        }
        // A copy of the pointer, not the member: if the engine is deleted during the calls below,
        // the flag can still be read through it.
        auto alive = alive_;
        // The wire's OnClose finds the phase closed and says nothing: the one report is below.
        win::HRESULT result = wire_.Close();
        if (*alive && sink_)
            sink_->OnClose();
        return result;
    }

    bool IsOpen() const
    {
        // Read once, so that the three comparisons see the same phase even if another thread
        // changes it meanwhile. An attempt under way counts as open.
        Phase phase = phase_;
        return phase == Phase::Connecting || phase == Phase::Handshaking || phase == Phase::Open;
    }

    std::u16string GetLocalAddress() const { return wire_.GetLocalAddress(); }

    win::HRESULT Send(const char* data, win::DWORD length)
    {
        // Held from encryption until the wire has the bytes: two threads sending at once could
        // otherwise hand over their records in the wrong order.
        std::lock_guard guard(lock_);
        switch (phase_.load()) {
        case Phase::Connecting:
        case Phase::Handshaking:
            // Accepted early and kept as plaintext; HandshakeLocked sends it once the session is
            // open. Success here therefore does not mean that anything has left.
            pending_.append(data, length);
            return win::S_OK;
        case Phase::Open:
            if (!WriteLocked(data, length))
                return TLS_E_PROTOCOL;
            return FlushLocked();
        default:
            return win::HRESULT_FROM_WIN32(win::WSAENOTCONN);
        }
    }

    // These two are the wire's own counts, so plaintext still waiting in `pending_` is not in
    // them.
    std::size_t QueuedBytes() const { return wire_.QueuedBytes(); }
    std::uint64_t SentBytes() const { return wire_.SentBytes(); }
    const std::optional<CertificateRefusal>& Refusal() const { return refusal_; }
    const std::u16string& FailureText() const { return failureText_; }

    std::u16string SessionText() const
    {
        std::lock_guard guard(lock_);
        return sessionText_;
    }

    std::string PeerFingerprint() const
    {
        std::lock_guard guard(lock_);
        // The decision is already filled in during the handshake, but it is given out only while
        // the session is open.
        return phase_ == Phase::Open ? decision_.fingerprint : std::string();
    }

    // --- the wire's reports ---------------------------------------------------------------------

    void OnConnect(win::HRESULT code, std::u16string_view text) override
    {
        // Positive codes are progress reports and leave the phase alone; the engine uses 1 for its
        // own below.
        if (code > 0) {
            if (sink_)
                sink_->OnConnect(code, text);
            return;
        }
        if (win::FAILED(code)) {
            {
                std::lock_guard guard(lock_);
                phase_ = Phase::Closed;
            }
            if (sink_)
                sink_->OnConnect(code, text);
            return;
        }
        // The wire is connected, but there is no usable TLS session: the failure kept since
        // Connect is reported now.
        if (win::FAILED(setupFailure_)) {
            Fail(setupFailure_, failureText_, true);
            return;
        }
        auto alive = alive_;
        if (sink_)
            sink_->OnConnect(1, win::Format(u"TLS handshake with %s...", host_));
        // The sink may have deleted the transport, closed it or connected anew while it was told
        // of the handshake. `*alive` is tested first, since `phase_` is gone with the engine.
        if (!*alive || phase_ != Phase::Connecting)
            return;
        std::lock_guard guard(lock_);
        phase_ = Phase::Handshaking;
        ssl_->ERR_clear_error();
        // The input buffer is still empty, so this call writes the client's first message and
        // stops for want of an answer. The handshake goes on in OnReadDone as bytes arrive.
        ssl_->SSL_do_handshake(session_);
        FlushLocked();
    }

    void OnError(win::HRESULT code) override
    {
        // Before the session is open the sink has not been told of a connection, so a broken wire
        // becomes the outcome of the connect and not an OnError.
        if (phase_ == Phase::Handshaking) {
            Fail(code, u"the connection broke during the TLS handshake", true);
            return;
        }
        if (phase_ == Phase::Open && sink_)
            sink_->OnError(code);
    }

    void OnClose() override
    {
        if (phase_ == Phase::Handshaking) {
            // The wire is closing by itself, so Fail is told not to close it.
            Fail(TLS_E_HANDSHAKE, u"the server closed the connection during the TLS handshake", false);
            return;
        }
        // Close and Fail set Closed before they close the wire, so the report their own call
        // brings ends here.
        if (phase_ != Phase::Open)
            return;
        {
            std::lock_guard guard(lock_);
            phase_ = Phase::Closed;
        }
        if (sink_)
            sink_->OnClose();
    }

    void OnRead(const char* data, win::DWORD length) override
    {
        // Gathers the first two bytes even when they arrive apart: after a read of 1 byte, a read
        // of 300 adds min(300, 2 - 1) = 1 more. HandshakeLocked judges them.
        if (phase_ == Phase::Handshaking && firstBytes_.size() < 2)
            firstBytes_.append(data, std::min<std::size_t>(length, 2 - firstBytes_.size()));
        std::lock_guard guard(lock_);
        // Only stores the bytes; OpenSSL looks at them when the wire calls OnReadDone.
        if (phase_ == Phase::Handshaking || phase_ == Phase::Open)
            ssl_->BIO_write(inBio_, data, static_cast<int>(length));
    }

    void OnReadDone() override;

    static int OnCertificate(X509_STORE_CTX* store, void*);

private:
    // None means that the handshake needs more bytes from the server, or that none was under way.
    enum class Outcome { None, Connected, NotTls, Refused, HandshakeFailed };
    // PeerClosed is an orderly end announced by the server; Fault is any other reason that reading
    // cannot go on.
    enum class StreamEnd { None, PeerClosed, Fault };

    void SetupFailed(win::HRESULT code, std::u16string text)
    {
        setupFailure_ = code;
        failureText_ = std::move(text);
    }

    void MakeSessionLocked();
    bool UseClientCertificateLocked();
    Outcome HandshakeLocked();
    StreamEnd ReadLocked();
    bool DeliverPlaintext(const std::shared_ptr<bool>& alive);
    // Ends an attempt that never reached the sink as connected: the wire is closed without a word
    // (unless it is closing already) and the sink hears the failure as the connect's outcome.
    void Fail(win::HRESULT code, std::u16string text, bool closeWire);
    std::u16string LastSslError();

    bool WriteLocked(const char* data, std::size_t length)
    {
        // HandshakeLocked passes the waiting lines even when there are none, and that counts as
        // success.
        if (length == 0)
            return true;
        std::size_t written = 0;
        ssl_->ERR_clear_error();
        return ssl_->SSL_write_ex(session_, data, length, &written) == 1 && written == length;
    }

    // Hands what OpenSSL wrote to the wire; under the lock, so that records leave in order.
    win::HRESULT FlushLocked()
    {
        // Without a session there is no output buffer, and nothing to send is not an error.
        if (!outBio_)
            return win::S_OK;
        std::size_t waiting = ssl_->BIO_ctrl_pending(outBio_);
        if (waiting == 0)
            return win::S_OK;
        out_.resize(waiting);
        int taken = ssl_->BIO_read(outBio_, out_.data(), static_cast<int>(waiting));
        if (taken <= 0)
            return win::S_OK;
        return wire_.Send(out_.data(), static_cast<win::DWORD>(taken));
    }

    void ShutdownLocked()
    {
        if (!session_)
            return;
        ssl_->ERR_clear_error();
        // Writes our close_notify into the output buffer, and the flush sends it. The server's
        // answer is not waited for.
        ssl_->SSL_shutdown(session_);
        FlushLocked();
    }

    void FreeSessionLocked()
    {
        // SSL_free also frees both buffers, which the session has owned since SSL_set_bio; here
        // their pointers are merely cleared. `ssl_` is set whenever one of these two pointers is.
        if (session_)
            ssl_->SSL_free(session_);
        if (ownContext_)
            ssl_->SSL_CTX_free(ownContext_);
        session_ = nullptr;
        ownContext_ = nullptr;
        inBio_ = outBio_ = nullptr;
    }

    TransportSink* sink_ = nullptr;
    const TlsSettings settings_;
    SocketTransport wire_;
    // Cleared by the destructor: code that called the sink asks it before touching the engine.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    mutable std::mutex lock_;
    // Written under the lock (Send reads it there), read without it on the user-interface thread.
    std::atomic<Phase> phase_{Phase::Idle};
    // Under the lock.
    const openssl::SslCalls* ssl_ = nullptr;
    SSL* session_ = nullptr;
    // Set only when the settings name a CA file. The shared context is never stored here, because
    // FreeSessionLocked would free it.
    SSL_CTX* ownContext_ = nullptr;
    BIO* inBio_ = nullptr;
    BIO* outBio_ = nullptr;
    // Plaintext given to Send before the session was open.
    std::string pending_;
    std::string out_;
    CertificateDecision decision_;
    std::u16string sessionText_;

    // User-interface thread only.
    std::u16string host_;
    std::uint16_t port_ = 0;
    win::HRESULT setupFailure_ = win::S_OK;
    std::u16string failureText_;
    std::optional<CertificateRefusal> refusal_;
    std::string firstBytes_;
    // Decrypted bytes on their way from ReadLocked, which fills it under the lock, to
    // DeliverPlaintext, which hands them to the sink without it.
    std::string plain_;
};

// Sets up the context, session, buffers, expected name and client certificate, in that order. A
// failing step records its reason through SetupFailed and returns; whatever was made by then is
// left for FreeSessionLocked.
void TlsTransport::Engine::MakeSessionLocked()
{
    SSL_CTX* context = nullptr;
    if (settings_.caFile.empty()) {
        context = SharedTlsContext(*ssl_, &Engine::OnCertificate);
        if (!context)
            return SetupFailed(TLS_E_LIBRARY, u"the TLS library could not be set up: " + LastSslError());
    } else {
        std::u16string error;
        ownContext_ = NewTlsContext(*ssl_, &Engine::OnCertificate, win::Utf16ToUtf8(settings_.caFile), error);
        if (!ownContext_)
            return SetupFailed(TLS_E_HANDSHAKE, error);
        context = ownContext_;
    }
    ssl_->ERR_clear_error();
    session_ = ssl_->SSL_new(context);
    inBio_ = session_ ? ssl_->BIO_new(ssl_->BIO_s_mem()) : nullptr;
    outBio_ = inBio_ ? ssl_->BIO_new(ssl_->BIO_s_mem()) : nullptr;
    // Each step above is skipped when the one before it failed, so this one test covers the
    // session and both buffers. The input buffer is freed by hand because the session does not own
    // it yet.
    if (!outBio_) {
        if (inBio_)
            ssl_->BIO_free(inBio_);
        inBio_ = nullptr;
        return SetupFailed(TLS_E_LIBRARY, u"the TLS library could not start a session: " + LastSslError());
    }
    ssl_->SSL_set_bio(session_, inBio_, outBio_);
    ssl_->SSL_set_connect_state(session_);
    // OnCertificate has no argument of its own for the engine and finds it again through this
    // slot.
    ssl_->SSL_set_ex_data(session_, 0, this);
    const std::string name = win::Utf16ToUtf8(host_);
    if (IsNumericHost(name)) {
        // No SNI for an address: the certificate must name the address itself.
        ssl_->X509_VERIFY_PARAM_set1_ip_asc(ssl_->SSL_get0_param(session_), name.c_str());
    } else {
        // Two separate uses of the name: this one tells the server which certificate to present,
        // the next sets the name that verification demands.
        ssl_->SSL_ctrl(session_, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(name.c_str()));
        ssl_->SSL_set1_host(session_, name.c_str());
    }
    if (!UseClientCertificateLocked())
        return;
}

bool TlsTransport::Engine::UseClientCertificateLocked()
{
    if (settings_.certFile.empty())
        return true;
    ssl_->SSL_set_default_passwd_cb(session_, NoPassphrase);
    // Without a key file of its own, the key is looked for in the certificate's file.
    const std::u16string& keyFile = settings_.keyFile.empty() ? settings_.certFile : settings_.keyFile;
    if (ssl_->SSL_use_certificate_chain_file(session_, win::Utf16ToUtf8(settings_.certFile).c_str()) != 1) {
        SetupFailed(TLS_E_CLIENT_CERTIFICATE, u"the client certificate " + settings_.certFile + u" cannot be read (" +
                                                  LastSslError() + u")");
        return false;
    }
    // A key that can be read may still belong to another certificate; the second call compares the
    // two.
    if (ssl_->SSL_use_PrivateKey_file(session_, win::Utf16ToUtf8(keyFile).c_str(), SSL_FILETYPE_PEM) != 1 ||
        ssl_->SSL_check_private_key(session_) != 1) {
        std::u16string reason = LastSslError();
        SetupFailed(TLS_E_CLIENT_CERTIFICATE,
                    (settings_.keyFile.empty() ? u"the client certificate file " : u"the client key file ") + keyFile +
                        u" holds no key that belongs to the certificate (" + reason + u")");
        return false;
    }
    return true;
}

// Empties the thread's error queue as it reads it, so it must be called once, on the same thread
// and soon after the call that failed.
std::u16string TlsTransport::Engine::LastSslError()
{
    unsigned long code = ssl_->ERR_peek_last_error();
    ssl_->ERR_clear_error();
    const char* reason = code ? ssl_->ERR_reason_error_string(code) : nullptr;
    return reason ? win::Utf8ToUtf16(reason) : std::u16string(u"no reason given");
}

// OpenSSL calls this during the handshake with the server's chain. It goes from the store to the
// SSL object and from there to the engine, keeps the decision for HandshakeLocked, and returns 0
// to break off the handshake. Without an engine there are no settings to judge by, so that also
// returns 0.
int TlsTransport::Engine::OnCertificate(X509_STORE_CTX* store, void*)
{
    const openssl::SslCalls* ssl = openssl::Ssl();
    auto* session = static_cast<SSL*>(ssl->X509_STORE_CTX_get_ex_data(store, ssl->SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* engine = session ? static_cast<Engine*>(ssl->SSL_get_ex_data(session, 0)) : nullptr;
    if (!engine)
        return 0;
    // Inside SSL_do_handshake: the engine's lock is held.
    engine->decision_ = CheckCertificate(*ssl, store, engine->settings_, engine->host_);
    return engine->decision_.refusal ? 0 : 1;
}

TlsTransport::Engine::Outcome TlsTransport::Engine::HandshakeLocked()
{
    // A plaintext answer starting with "HT" has 0x48 as its first byte, above 0x18, and is
    // recognised before OpenSSL sees it. With fewer than two bytes the question stays open and the
    // handshake call simply asks for more.
    if (firstBytes_.size() == 2 &&
        !StartsTlsRecord(static_cast<unsigned char>(firstBytes_[0]), static_cast<unsigned char>(firstBytes_[1])))
        return Outcome::NotTls;
    // SSL_get_error also looks at the thread's error queue, so an old entry would make a mere wait
    // for data look like a failure.
    ssl_->ERR_clear_error();
    int result = ssl_->SSL_do_handshake(session_);
    if (result == 1) {
        phase_ = Phase::Open;
        const SSL_CIPHER* cipher = ssl_->SSL_get_current_cipher(session_);
        // For example "TLS 1.3, TLS_AES_256_GCM_SHA384; certificate verified for irc.example.org".
        sessionText_ = ProtocolName(ssl_->SSL_get_version(session_)) + u", " +
                       win::Utf8ToUtf16(cipher ? ssl_->SSL_CIPHER_get_name(cipher) : "") + u"; " + decision_.how;
        // Goes out under the same lock that opened the session, so lines queued earlier leave
        // before those of a Send now waiting for the lock.
        std::string lines = std::move(pending_);
        pending_.clear();
        WriteLocked(lines.data(), lines.size());
        FlushLocked();
        return Outcome::Connected;
    }
    // Asked before the flush, because the answer depends on the state the handshake call has just
    // left.
    int error = ssl_->SSL_get_error(session_, result);
    // An alert (the refusal's, or one for a protocol fault) goes out before the wire closes.
    FlushLocked();
    if (error == SSL_ERROR_WANT_READ)
        return Outcome::None;
    // Both cases are fatal to OpenSSL; the decision stored by OnCertificate tells a refused
    // certificate from another failure.
    return decision_.refusal ? Outcome::Refused : Outcome::HandshakeFailed;
}

// Decrypts until OpenSSL has nothing more to give. Stopping earlier would leave data lying until
// the server happened to send again.
TlsTransport::Engine::StreamEnd TlsTransport::Engine::ReadLocked()
{
    StreamEnd end = StreamEnd::None;
    for (;;) {
        const std::size_t start = plain_.size();
        plain_.resize(start + ReadSliceBytes);
        std::size_t length = 0;
        ssl_->ERR_clear_error();
        int result = ssl_->SSL_read_ex(session_, plain_.data() + start, ReadSliceBytes, &length);
        // Cuts the slice back to what was read: with a 300-byte record the buffer grows from 0 to
        // 16384 and shrinks to 300. The next, unsuccessful read grows it to 16684 and back to 300.
        plain_.resize(start + (result == 1 ? length : 0));
        if (result == 1)
            continue;
        int error = ssl_->SSL_get_error(session_, result);
        if (error == SSL_ERROR_ZERO_RETURN)
            end = StreamEnd::PeerClosed;
        else if (error != SSL_ERROR_WANT_READ)
            end = StreamEnd::Fault;
        break;
    }
    // A key update's answer or the reply to the peer's close.
    FlushLocked();
    return end;
}

// Does the OpenSSL work under the lock, notes the results in locals, and calls the sink after
// releasing it. The sink hears of the connection first, then gets the data, then a fault, then the
// close.
void TlsTransport::Engine::OnReadDone()
{
    Outcome outcome = Outcome::None;
    StreamEnd end = StreamEnd::None;
    std::u16string sslError;
    {
        std::lock_guard guard(lock_);
        if (phase_ == Phase::Handshaking) {
            outcome = HandshakeLocked();
            if (outcome == Outcome::HandshakeFailed)
                sslError = LastSslError();
        }
        // Not an else: the handshake may have opened the session just above, and the same batch
        // may already hold application data.
        if (phase_ == Phase::Open) {
            end = ReadLocked();
            if (end == StreamEnd::Fault)
                sslError = LastSslError();
        }
    }
    switch (outcome) {
    case Outcome::NotTls:
        return Fail(TLS_E_NOT_TLS,
                    win::Format(u"the server did not answer in TLS: port %u may be a plaintext port", port_), true);
    case Outcome::Refused:
        // Copied out before Fail, so that the sink can ask for the refusal while it handles the
        // failed connect.
        refusal_ = decision_.refusal;
        return Fail(TLS_E_CERTIFICATE_REFUSED, u"the server's certificate was refused: " + refusal_->reason, true);
    case Outcome::HandshakeFailed:
        return Fail(TLS_E_HANDSHAKE, win::Format(u"the TLS handshake with %s failed: %s", host_, sslError), true);
    case Outcome::Connected:
    case Outcome::None:
        break;
    }
    auto alive = alive_;
    if (outcome == Outcome::Connected && sink_) {
        sink_->OnConnect(win::S_OK, host_);
        if (!*alive)
            return;
    }
    // Also ends the call while the handshake is still going on, as the phase is not Open then.
    if (!DeliverPlaintext(alive))
        return;
    if (end == StreamEnd::Fault) {
        failureText_ = u"a fault in the TLS stream: " + sslError;
        if (sink_)
            sink_->OnError(TLS_E_PROTOCOL);
        if (!*alive)
            return;
    }
    // The sink may have closed the transport while handling the data or the fault; a second Close
    // would report OnClose again.
    if (end != StreamEnd::None && IsOpen())
        Close();
}

// Returns false when the caller must stop: the engine is gone, or the session was found not to be
// open. With 1200 bytes waiting, the sink gets chunks of 510, 510 and 180, then one OnReadDone.
bool TlsTransport::Engine::DeliverPlaintext(const std::shared_ptr<bool>& alive)
{
    for (std::size_t offset = 0; offset < plain_.size(); offset += ChunkBytes) {
        // Checked for each chunk because the sink may close the transport from inside OnRead; the
        // remaining chunks are then not delivered.
        if (phase_ != Phase::Open)
            return false;
        auto chunk = static_cast<win::DWORD>(std::min(ChunkBytes, plain_.size() - offset));
        if (sink_)
            sink_->OnRead(plain_.data() + offset, chunk);
        if (!*alive)
            return false;
    }
    bool any = !plain_.empty();
    plain_.clear();
    // Records without application data give the sink nothing, so it gets no OnReadDone for them.
    if (!any || phase_ != Phase::Open)
        return phase_ == Phase::Open;
    if (sink_)
        sink_->OnReadDone();
    return *alive;
}

void TlsTransport::Engine::Fail(win::HRESULT code, std::u16string text, bool closeWire)
{
    {
        std::lock_guard guard(lock_);
        // Set before the wire is closed, so that OnClose ignores the report that follows.
        phase_ = Phase::Closed;
        pending_.clear();
    }
    // Stored before the sink is called, which can then read it through FailureText. `text` is a
    // copy, so passing `failureText_` itself, as OnConnect does, works.
    failureText_ = std::move(text);
    auto alive = alive_;
    if (closeWire)
        wire_.Close();
    if (*alive && sink_)
        sink_->OnConnect(code, host_);
}

// --- the transport ------------------------------------------------------------------------------

TlsTransport::TlsTransport(SocketNotify& notify, TlsSettings settings)
    : engine_(std::make_unique<Engine>(notify, std::move(settings)))
{
}

// Defined here because destroying the engine needs its full type, which only this file has.
TlsTransport::~TlsTransport() = default;

void TlsTransport::SetReader(TransportSink* sink) { engine_->SetReader(sink); }
win::HRESULT TlsTransport::Connect(std::u16string_view host, std::uint16_t port) { return engine_->Connect(host, port); }
win::HRESULT TlsTransport::Close() { return engine_->Close(); }
bool TlsTransport::IsOpen() const { return engine_->IsOpen(); }
std::u16string TlsTransport::GetLocalAddress() const { return engine_->GetLocalAddress(); }
win::HRESULT TlsTransport::Send(const char* data, win::DWORD length) { return engine_->Send(data, length); }
std::size_t TlsTransport::QueuedBytes() const { return engine_->QueuedBytes(); }
std::uint64_t TlsTransport::SentBytes() const { return engine_->SentBytes(); }
// This and FailureText return references into the engine: the next Connect resets what they show,
// and they end with the transport. SessionText and PeerFingerprint return copies made under the
// lock.
const std::optional<CertificateRefusal>& TlsTransport::Refusal() const { return engine_->Refusal(); }
const std::u16string& TlsTransport::FailureText() const { return engine_->FailureText(); }
std::u16string TlsTransport::SessionText() const { return engine_->SessionText(); }
std::string TlsTransport::PeerFingerprint() const { return engine_->PeerFingerprint(); }

} // namespace quillon
