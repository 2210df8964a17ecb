// Whether the desktop has accessibility switched on (accessibility_status.h).
// Uses: a non-blocking Unix socket to the session bus, EXTERNAL authentication, and the bus's
// own message format read and written here.
// Cannot: reach a session bus over TCP; a bus that never answers leaves accessibility off.
#include "platform/linux/accessibility/accessibility_status.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::accessibility {
namespace {

constexpr std::uint32_t kFirstGetSerial = 4;
// Where no accessibility bus runs, the answer is no: it is not started for the asking.
constexpr char kNoAutoStart = 2;

enum class Phase { kOff, kAuthenticating, kRunning };

// The bus daemon's own name: the sender of its replies and of NameOwnerChanged.
constexpr char kBusName[] = "org.freedesktop.DBus";
// What the reader takes in: messages are small, and the bytes waiting are read no further
// than this; a longer message is dropped unread as it arrives.
constexpr std::size_t kLongestMessage = std::size_t{64} * 1024;
constexpr std::size_t kBuffered = 2 * kLongestMessage;

struct Status {
  int fd = -1;
  Phase phase = Phase::kOff;
  std::string out;
  std::string in;
  std::size_t skip = 0;  // bytes of an overlong message still to be dropped
  int enabled = 0;
  // The unique name of the accessibility bus's owner, the only sender whose status counts; ""
  // while it has none or it is not known yet.
  std::string owner;
  std::uint32_t ownerSerial = 0;  // the latest question for the owner
  std::uint32_t askedSerial = 0;  // the latest question for the status: only its answer counts
  std::uint32_t nextSerial = kFirstGetSerial;
} status;

// A message in the little-endian wire format, aligned from its own start.
struct Writer {
  std::string bytes;
  void Pad(size_t to) {
    while (bytes.size() % to != 0) bytes.push_back(0);
  }
  void U32(std::uint32_t value) {
    Pad(4);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  void String(const std::string& text) {
    U32(static_cast<std::uint32_t>(text.size()));
    bytes += text;
    bytes.push_back(0);
  }
  void Signature(const std::string& text) {
    bytes.push_back(static_cast<char>(text.size()));
    bytes += text;
    bytes.push_back(0);
  }
  void Field(int code, char type, const std::string& value) {
    Pad(8);
    bytes.push_back(static_cast<char>(code));
    Signature(std::string(1, type));
    if (type == 'g')
      Signature(value);
    else
      String(value);
  }
};

std::string MethodCall(std::uint32_t serial, const char* destination, const char* path,
                       const char* interface, const char* member, const std::string& signature,
                       const std::string& body, char flags = 0) {
  Writer fields;
  fields.Field(1, 'o', path);
  fields.Field(2, 's', interface);
  fields.Field(3, 's', member);
  fields.Field(6, 's', destination);
  if (!signature.empty()) fields.Field(8, 'g', signature);
  Writer message;
  message.bytes = {'l', 1, flags, 1};
  message.U32(static_cast<std::uint32_t>(body.size()));
  message.U32(serial);
  message.U32(static_cast<std::uint32_t>(fields.bytes.size()));
  message.bytes += fields.bytes;
  message.Pad(8);
  return message.bytes + body;
}

std::string Strings(std::initializer_list<std::string> texts) {
  Writer body;
  for (const std::string& text : texts) body.String(text);
  return body.bytes;
}

// Asks who owns the accessibility bus's name, once at the start: its changes are followed
// from the bus daemon's NameOwnerChanged.
void AskOwner() {
  status.ownerSerial = status.nextSerial++;
  status.out += MethodCall(status.ownerSerial, kBusName, "/org/freedesktop/DBus", kBusName,
                           "GetNameOwner", "s", Strings({"org.a11y.Bus"}));
}

// Asks for the property afresh: at the start, and whenever the accessibility bus gets a new
// owner (a screen reader's session restarted it).
void AskIsEnabled() {
  status.askedSerial = status.nextSerial++;
  status.out += MethodCall(status.askedSerial, "org.a11y.Bus", "/org/a11y/bus",
                           "org.freedesktop.DBus.Properties", "Get", "ss",
                           Strings({"org.a11y.Status", "IsEnabled"}), kNoAutoStart);
}

// Reads one message in either byte order, from its own start.
struct Reader {
  const std::string& bytes;
  size_t at = 0;
  bool big = false;
  bool ok = true;
  void Align(size_t to) {
    while (at % to != 0) ++at;
  }
  std::uint32_t U32() {
    Align(4);
    if (at + 4 > bytes.size()) {
      ok = false;
      return 0;
    }
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      auto byte = static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
      value |= static_cast<std::uint32_t>(byte) << (big ? 8 * (3 - i) : 8 * i);
    }
    at += 4;
    return value;
  }
  std::string Text(size_t length) {
    if (at + length + 1 > bytes.size()) {
      ok = false;
      return "";
    }
    std::string text = bytes.substr(at, length);
    at += length + 1;
    return text;
  }
  std::string String() { return Text(U32()); }
  std::string Signature() {
    if (at >= bytes.size()) {
      ok = false;
      return "";
    }
    return Text(static_cast<unsigned char>(bytes[at++]));
  }
  // A variant's boolean, or -1 for any other value (skipped where its size is known).
  int Boolean() {
    std::string signature = Signature();
    if (signature == "b") return U32() != 0 ? 1 : 0;
    if (signature == "s" || signature == "o")
      String();
    else if (signature == "g")
      Signature();
    else if (signature == "i" || signature == "u")
      U32();
    else
      ok = false;
    return -1;
  }
};

void Fail();

// The length of the message at the start of the input, once its fixed header is there; 0
// before. Counted in size_t: the header's two lengths are any 32-bit numbers.
std::size_t DeclaredLength(const std::string& in) {
  if (in.size() < 16) return 0;
  Reader reader{in, 4, in[0] == 'B'};
  const std::size_t body = reader.U32();
  reader.U32();
  const std::size_t fields = reader.U32();
  return (16 + fields + 7) / 8 * 8 + body;
}

// What a message says of itself, from its header fields.
struct Message {
  int type = 0;
  std::uint32_t replySerial = 0;
  std::string path;
  std::string interface;
  std::string member;
  std::string sender;
  std::string signature;
};

// The header of a whole message, with the reader at its body; false for a broken header.
bool ReadHeader(Reader* reader, Message* message) {
  const std::string& bytes = reader->bytes;
  message->type = static_cast<unsigned char>(bytes[1]);
  reader->at = 12;
  const std::size_t fieldsEnd = std::size_t{16} + reader->U32();
  if (fieldsEnd > bytes.size()) return false;
  while (reader->ok && reader->at < fieldsEnd) {
    reader->Align(8);
    if (reader->at >= fieldsEnd) break;
    const int code = static_cast<unsigned char>(bytes[reader->at++]);
    const std::string fieldType = reader->Signature();
    if (fieldType == "u") {
      const std::uint32_t value = reader->U32();
      if (code == 5) message->replySerial = value;
    } else if (fieldType == "g") {
      std::string value = reader->Signature();
      if (code == 8) message->signature = std::move(value);
    } else if (fieldType == "s" || fieldType == "o") {
      std::string value = reader->String();
      if (code == 1) message->path = value;
      if (code == 2) message->interface = value;
      if (code == 3) message->member = value;
      if (code == 7) message->sender = value;
    } else {
      return false;
    }
  }
  if (!reader->ok) return false;
  reader->at = fieldsEnd;
  reader->Align(8);
  return true;
}

// A message of the bus: only the answers to the latest questions count, the owner's changes
// only from the bus daemon, the status only from the accessibility bus's owner.
void TakeMessage(const std::string& bytes) {
  Reader reader{bytes, 0, bytes[0] == 'B'};
  Message message;
  if (!ReadHeader(&reader, &message)) return;
  const bool reply = message.type == 2 || message.type == 3;
  const bool fromBus = message.sender == kBusName;
  if (reply && message.replySerial == status.ownerSerial && fromBus) {
    // An error: the name has no owner now.
    status.owner = message.type == 2 && message.signature == "s" ? reader.String() : "";
    if (!reader.ok) status.owner.clear();
    return;
  }
  if (reply && message.replySerial == status.askedSerial &&
      (fromBus || (!status.owner.empty() && message.sender == status.owner))) {
    // An error (no accessibility bus at all) is off.
    status.enabled = message.type == 2 && message.signature == "v" && reader.Boolean() == 1 ? 1 : 0;
    return;
  }
  if (message.type != 4) return;
  if (message.member == "NameOwnerChanged" && fromBus && message.interface == kBusName &&
      message.signature == "sss") {
    if (reader.String() != "org.a11y.Bus") return;
    reader.String();
    std::string newOwner = reader.String();
    if (!reader.ok) return;
    status.owner = std::move(newOwner);
    if (status.owner.empty())
      status.enabled = 0;  // the accessibility bus went away
    else
      AskIsEnabled();
    return;
  }
  if (message.member != "PropertiesChanged" || message.signature != "sa{sv}as" ||
      message.interface != "org.freedesktop.DBus.Properties" || message.path != "/org/a11y/bus" ||
      status.owner.empty() || message.sender != status.owner)
    return;
  if (reader.String() != "org.a11y.Status") return;
  const std::uint32_t arrayLength = reader.U32();
  reader.Align(8);
  const std::size_t end = reader.at + arrayLength;
  while (reader.ok && reader.at < end) {
    reader.Align(8);
    std::string key = reader.String();
    const int value = reader.Boolean();
    if (key == "IsEnabled" && value >= 0 && reader.ok) status.enabled = value;
  }
}

// Takes the whole messages that have arrived; an overlong one is dropped as it comes, and a
// stream that is not the bus's message format ends the reading.
void TakeMessages() {
  while (status.phase == Phase::kRunning) {
    if (status.skip > 0) {
      const std::size_t dropped = std::min(status.skip, status.in.size());
      status.in.erase(0, dropped);
      status.skip -= dropped;
      if (status.skip > 0) return;
    }
    if (status.in.size() >= 4 &&
        ((status.in[0] != 'l' && status.in[0] != 'B') || status.in[3] != 1)) {
      Fail();
      return;
    }
    const std::size_t length = DeclaredLength(status.in);
    if (length == 0) return;
    if (length > kLongestMessage) {
      status.skip = length;
      continue;
    }
    if (status.in.size() < length) return;
    TakeMessage(status.in.substr(0, length));
    status.in.erase(0, length);
  }
}

// The questions once the bus took the authentication.
void Greet() {
  status.phase = Phase::kRunning;
  status.out += "BEGIN\r\n";
  status.out += MethodCall(1, kBusName, "/org/freedesktop/DBus", kBusName, "Hello", "", "");
  status.out += MethodCall(
      2, kBusName, "/org/freedesktop/DBus", kBusName, "AddMatch", "s",
      Strings({"type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',"
               "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged'"}));
  status.out += MethodCall(
      3, kBusName, "/org/freedesktop/DBus", kBusName, "AddMatch", "s",
      Strings({"type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
               "member='NameOwnerChanged',arg0='org.a11y.Bus'"}));
  AskOwner();
  AskIsEnabled();
}

void Fail() {
  StopStatus();
  status.enabled = 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string UnixSocketOf(const std::string& busAddress) {
  size_t start = 0;
  while (start < busAddress.size()) {
    size_t end = busAddress.find(';', start);
    if (end == std::string::npos) end = busAddress.size();
    std::string entry = busAddress.substr(start, end - start);
    start = end + 1;
    if (entry.rfind("unix:", 0) != 0) continue;
    std::string keys = entry.substr(5);
    size_t at = 0;
    while (at < keys.size()) {
      size_t comma = keys.find(',', at);
      if (comma == std::string::npos) comma = keys.size();
      std::string pair = keys.substr(at, comma - at);
      at = comma + 1;
      size_t equals = pair.find('=');
      if (equals == std::string::npos) continue;
      std::string key = pair.substr(0, equals);
      std::string value;
      // Values escape bytes as %xx; a broken escape makes the address unusable.
      for (size_t i = equals + 1; i < pair.size(); ++i) {
        if (pair[i] != '%') {
          value.push_back(pair[i]);
          continue;
        }
        int high = i + 2 < pair.size() ? HexDigit(pair[i + 1]) : -1;
        int low = i + 2 < pair.size() ? HexDigit(pair[i + 2]) : -1;
        if (high < 0 || low < 0) return "";
        value.push_back(static_cast<char>(high * 16 + low));
        i += 2;
      }
      if (key == "path" && !value.empty()) return value;
      if (key == "abstract" && !value.empty()) return std::string(1, '\0') + value;
    }
  }
  return "";
}

void StartStatus(const std::string& busAddress) {
  StopStatus();
  status = {};
  std::string socketName = UnixSocketOf(busAddress);
  sockaddr_un address{};
  if (socketName.empty() || socketName.size() >= sizeof address.sun_path) return;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketName.data(), socketName.size());
  status.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (status.fd < 0) return;
  auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socketName.size() +
                                       (socketName[0] == 0 ? 0 : 1));
  if (connect(status.fd, reinterpret_cast<sockaddr*>(&address), length) != 0 &&
      errno != EINPROGRESS && errno != EAGAIN) {
    Fail();
    return;
  }
  std::string uid = std::to_string(getuid());
  std::string hex;
  for (char c : uid) {
    static const char kDigits[] = "0123456789abcdef";
    hex.push_back(kDigits[(c >> 4) & 15]);
    hex.push_back(kDigits[c & 15]);
  }
  status.out = std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n";
  status.phase = Phase::kAuthenticating;
  status.enabled = -1;
}

int PollStatus() {
  if (status.fd < 0) return status.enabled;
  while (!status.out.empty()) {
    ssize_t sent = send(status.fd, status.out.data(), status.out.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EAGAIN || errno == EINTR) break;
      Fail();
      return status.enabled;
    }
    status.out.erase(0, static_cast<size_t>(sent));
  }
  // What has arrived, as far as the buffer goes: the rest waits in the socket for the next
  // poll, so that a peer sending without end cannot hold the program here.
  char buffer[4096];
  while (status.in.size() < kBuffered) {
    ssize_t got = recv(status.fd, buffer, sizeof buffer, 0);
    if (got == 0) {
      Fail();  // the bus went away
      return status.enabled;
    }
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) Fail();
      break;
    }
    status.in.append(buffer, static_cast<size_t>(got));
  }
  if (status.fd < 0) return status.enabled;
  if (status.phase == Phase::kAuthenticating) {
    size_t line = status.in.find("\r\n");
    if (line == std::string::npos) {
      if (status.in.size() >= kBuffered) Fail();
      return status.enabled;
    }
    if (status.in.rfind("OK ", 0) != 0) {
      Fail();
      return status.enabled;
    }
    status.in.erase(0, line + 2);
    Greet();
    return PollStatus();
  }
  TakeMessages();
  return status.enabled;
}

int TakeStatusBytes(const std::string& bytes) {
  if (status.phase != Phase::kRunning) {
    StopStatus();
    status = {};
    status.enabled = -1;
    Greet();
  }
  status.out.clear();  // nothing is sent without a socket
  status.in += bytes;
  TakeMessages();
  return status.enabled;
}

int StatusWaitFd(short* events) {
  *events = static_cast<short>(POLLIN | (status.out.empty() ? 0 : POLLOUT));
  return status.fd;
}

void StopStatus() {
  if (status.fd >= 0) close(status.fd);
  status.fd = -1;
  status.phase = Phase::kOff;
  status.out.clear();
  status.in.clear();
  status.skip = 0;
  status.owner.clear();
}

}  // namespace platform::accessibility
