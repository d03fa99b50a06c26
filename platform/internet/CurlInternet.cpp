/*
 * Provides the internet module's session on libcurl. OpenUrl builds a CCurlFile, which puts one
 * easy handle into its own multi handle; no network work happens except inside WaitForBody and
 * Read. During Step, curl calls OnBody, which appends body bytes to buffer_ and pauses the
 * transfer once more than kPauseAbove unread bytes are waiting. Read drains that buffer, resumes a
 * paused transfer, and steps and polls until bytes arrive or the transfer ends. A failure recorded
 * by Step is raised through ThrowIfFailed only after every buffered byte has been read.
 */
#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "internet/InternetModule.h"
#include "platform/UniqueHandle.h"

namespace {

// The check comes before the append, so the buffer can pass this: at exactly 1 MiB unread, one
// more block of up to 256 KiB is still taken, and only the call after that pauses.
constexpr std::size_t kPauseAbove = 1 << 20;   // buffered body bytes before the transfer pauses
// Upper bound on one curl_multi_poll, so a waiting loop runs its next Step at least every 200 ms
// even when the socket stays quiet.
constexpr int kPollMs = 200;

void GlobalInit() {
  static std::once_flag once;
  // curl_global_init runs once per process, however many sessions are made and from whichever
  // threads.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Any code not listed here, HTTP and write errors included, reports as kInternetDisconnected.
int ErrorCode(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return kInternetNameNotResolved;
    case CURLE_COULDNT_CONNECT: return kInternetCannotConnect;
    case CURLE_OPERATION_TIMEDOUT: return kInternetTimeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE: return kInternetSecurityError;
    default: return kInternetDisconnected;
  }
}

using CurlSlist = UniqueHandle<curl_slist, curl_slist_free_all>;

void AddHeader(CurlSlist& list, const char* header) {
  // Appending keeps the head, and a failed append leaves the list as it was.
  curl_slist* head = curl_slist_append(list.get(), header);
  // The list takes ownership only on the first successful append, made to an empty list; after
  // that the returned pointer is the head it already owns.
  if (!list) list.reset(head);
}

// One transfer, pulled by the reader: the multi interface runs only while
// the reader waits for bytes, and pauses while the reader is behind.
class CCurlFile : public IInternetFile {
 public:
  CCurlFile(const std::string& url, const InternetSettings& settings);
  ~CCurlFile() override;
  CCurlFile(const CCurlFile&) = delete;
  CCurlFile& operator=(const CCurlFile&) = delete;

  // Runs the transfer until the final answer's body starts or the transfer ends.
  // False when the answer is not a success.
  bool WaitForBody();
  std::optional<std::uint64_t> Length() const override { return length_; }
  std::size_t Read(void* buffer, std::size_t size) override;

 private:
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
  void Step();   // one round of the multi interface
  void ThrowIfFailed() const;
  void Wait();   // until the socket has something for the next round
  long Status() const;

  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  CurlSlist headers_;
  std::vector<char> buffer_;
  std::size_t readPos_ = 0;
  bool paused_ = false;
  bool done_ = false;
  bool bodyStarted_ = false;
  CURLcode result_ = CURLE_OK;
  std::optional<std::uint64_t> length_;
};

// Nothing is sent yet: the transfer only starts with the first curl_multi_perform in Step.
// headers_ is a member because curl uses the list by pointer for the whole life of the easy
// handle.
CCurlFile::CCurlFile(const std::string& url, const InternetSettings& settings)
    : easy_(curl_easy_init()), multi_(curl_multi_init()) {
  AddHeader(headers_, "Cache-Control: no-cache");
  AddHeader(headers_, "Pragma: no-cache");
  curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_.get());
  curl_easy_setopt(easy_, CURLOPT_USERAGENT, settings.userAgent.c_str());
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  // With FOLLOWLOCATION on, limiting redirect protocols as well stops a redirect from taking the
  // transfer off http or https.
  curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds);
  curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // Less than 1 byte per second for stallSeconds aborts with CURLE_OPERATION_TIMEDOUT, which
  // ErrorCode turns into kInternetTimeout.
  curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, settings.stallSeconds);
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, 256L * 1024);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CCurlFile::OnBody);
  // curl passes this pointer back to OnBody, so the object must stay at one address; copying is
  // deleted for that reason.
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl_multi_add_handle(multi_, easy_);
}

CCurlFile::~CCurlFile() {
  // The easy handle is taken out of the multi handle before either is freed.
  curl_multi_remove_handle(multi_, easy_);
  curl_easy_cleanup(easy_);
  curl_multi_cleanup(multi_);
}

// Returning CURL_WRITEFUNC_PAUSE makes curl hold on to this chunk and deliver it again after the
// resume. Any other return value must equal n, or curl ends the transfer with a write error.
std::size_t CCurlFile::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto* file = static_cast<CCurlFile*>(self);
  const std::size_t n = size * count;
  if (file->buffer_.size() - file->readPos_ > kPauseAbove) {
    file->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  // The buffer is emptied only when every byte has been read, so readPos_ never points at moved
  // data; a buffer that is still partly unread just grows.
  if (file->readPos_ > 0 && file->readPos_ == file->buffer_.size()) {
    file->buffer_.clear();
    file->readPos_ = 0;
  }
  // This flag is set only when bytes arrive, so an empty body never sets it; WaitForBody then
  // stops on done_ instead.
  file->bodyStarted_ = true;
  file->buffer_.insert(file->buffer_.end(), data, data + n);
  return n;
}

// curl_multi_perform does whatever I/O is ready without blocking and may call OnBody. The messages
// drained afterwards record the transfer's end and its result.
void CCurlFile::Step() {
  int running = 0;
  if (curl_multi_perform(multi_, &running) != CURLM_OK) throw InternetError(kInternetDisconnected, "transfer failed");
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi_, &left))
    if (msg->msg == CURLMSG_DONE) {
      done_ = true;
      result_ = msg->data.result;
    }
}

// A failure shows only once the bytes that arrived before it are read.
void CCurlFile::ThrowIfFailed() const {
  if (done_ && result_ != CURLE_OK) throw InternetError(ErrorCode(result_), curl_easy_strerror(result_));
}

void CCurlFile::Wait() {
  // Once the transfer is done there is nothing left to poll for, and the loops exit on done_.
  if (!done_) curl_multi_poll(multi_, nullptr, 0, kPollMs, nullptr);
}

long CCurlFile::Status() const {
  long status = 0;
  // status stays 0 when no response has arrived, and 0 falls outside 200 to 299 in WaitForBody.
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

bool CCurlFile::WaitForBody() {
  // Steps, waiting between rounds, until body bytes arrive or the transfer ends.
  for (Step(); !bodyStarted_ && !done_; Step()) Wait();
  // If the body has started, a later failure is left for Read, after those bytes. Example: a 200
  // that fails midway first returns true here and then throws from Read.
  if (!bodyStarted_) ThrowIfFailed();
  const long status = Status();
  // A non-2xx answer, such as a 404 with a body, gives false, and OpenUrl then drops the file
  // together with its transfer.
  if (status < 200 || status > 299) return false;
  curl_off_t length = -1;
  curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  // curl reports -1 when no length is known, for example with no Content-Length header; Length()
  // then stays empty.
  if (length >= 0) length_ = static_cast<std::uint64_t>(length);
  return true;
}

std::size_t CCurlFile::Read(void* out, std::size_t size) {
  while (readPos_ == buffer_.size() && !done_) {
    if (paused_) {
      paused_ = false;
      // Resuming can call OnBody at once with the chunk curl held back, so the buffer may already
      // hold bytes when this returns.
      curl_easy_pause(easy_, CURLPAUSE_CONT);   // hands on what curl held back
      if (readPos_ < buffer_.size()) break;
    }
    Step();
    // The poll is skipped when this Step produced bytes, so buffered data is handed over without a
    // 200 ms delay.
    if (readPos_ == buffer_.size()) Wait();
  }
  // Throws only when nothing is left to hand out, so bytes received before an error are always
  // read first. A return of 0 therefore means a clean end, or a size of 0.
  if (readPos_ == buffer_.size()) ThrowIfFailed();
  const std::size_t n = std::min(size, buffer_.size() - readPos_);
  if (n == 0) return 0;   // an empty body has no buffer to copy from
  std::memcpy(out, buffer_.data() + readPos_, n);
  readPos_ += n;
  return n;
}

class CCurlInternet : public IInternet {
 public:
  explicit CCurlInternet(InternetSettings settings) : settings_(std::move(settings)) { GlobalInit(); }
  std::unique_ptr<IInternetFile> OpenUrl(const std::string& url) override {
    auto file = std::make_unique<CCurlFile>(url, settings_);
    // Returns null for a non-success answer. A transport failure before any body arrives throws
    // InternetError instead.
    if (!file->WaitForBody()) return nullptr;
    return file;
  }

 private:
  InternetSettings settings_;
};

}  // namespace

extern "C" IInternet* CorvanCreateInternet1(const InternetSettings* settings) {
  // The settings are copied into the session, so the pointer only has to stay valid for this call;
  // the caller owns the returned object.
  return new CCurlInternet(*settings);
}
