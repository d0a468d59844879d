// File channels and whole-file commands.
#include "files/file_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/paths_c.h"
#include "base/save_failure_c.h"
#include "base/errors.h"
#include "files/files_c.h"
#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/system.h"

namespace kestrel {

namespace {

constexpr int kChannelCount = 8;
constexpr uint32_t kLineBytes = 1024;
constexpr size_t kLinePiece = 64;
constexpr size_t kCopyBlock = 4096;

struct Channel {
    std::FILE* handle = nullptr;
    int64_t size = 0;       // size when opened for reading; 0 for written files
    int64_t position = 0;   // bytes taken by reads since opening
    bool writing = false;   // last transfer was a write (stdio needs a seek between directions)
    bool created = false;   // opened anew for writing
    std::string path;       // native path, for the log line of a failed write
};

Channel channels[kChannelCount];

// The channel for a number, or runtime error 7.
Channel& ChannelFor(double channel) {
    if (!(channel >= 0 && channel < kChannelCount)) RuntimeError(kErrorNoStorage);
    return channels[static_cast<int>(channel)];
}

// A written file that fails to close (a full disk reported late) is logged; the channel clears.
void Close(Channel& channel) {
    if (channel.handle && std::fclose(channel.handle) != 0 && channel.created)
        LogSaveFailure(channel.path, platform::LastSystemError());
    channel = Channel();
}

void TurnTo(Channel& channel, bool writing) {
    if (channel.writing != writing) std::fseek(channel.handle, 0, SEEK_CUR);
    channel.writing = writing;
}

// Reads exactly count bytes, or ends the program with error 3.
void ReadExactly(Channel& channel, void* bytes, size_t count) {
    channel.position += static_cast<int64_t>(count);
    if (!channel.handle) RuntimeError(kErrorFileAccess);
    TurnTo(channel, false);
    if (std::fread(bytes, 1, count, channel.handle) != count) RuntimeError(kErrorFileAccess);
}

// Writes exactly count bytes, or ends the program with error 3.
void WriteExactly(Channel& channel, const void* bytes, size_t count) {
    if (!channel.handle) RuntimeError(kErrorFileAccess);
    TurnTo(channel, true);
    if (count == 0 || std::fwrite(bytes, 1, count, channel.handle) == count) return;
    LogSaveFailure(channel.path, platform::LastSystemError());
    RuntimeError(kErrorFileAccess);
}

uint32_t ReadLittleEndian(double channelNumber, int count) {
    unsigned char bytes[4] = {};
    ReadExactly(ChannelFor(channelNumber), bytes, static_cast<size_t>(count));
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

void WriteLittleEndian(double channelNumber, uint32_t value, int count) {
    unsigned char bytes[4];
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    WriteExactly(ChannelFor(channelNumber), bytes, static_cast<size_t>(count));
}

// The value truncated toward zero, wrapped into 32 bits; NaN and infinities give 0.
uint32_t WrapTo32Bits(double value) {
    if (!std::isfinite(value)) return 0;
    double wrapped = std::fmod(std::trunc(value), 4294967296.0);
    if (wrapped < 0) wrapped += 4294967296.0;
    return static_cast<uint32_t>(wrapped);
}

int64_t RemainingBytes(Channel& channel) {
    long here = std::ftell(channel.handle);
    return here < 0 ? 0 : OpenFileSize(channel.handle) - here;
}

}  // namespace

// Opens a file on a channel: mode 0 creates it anew for writing, any other mode reads it.
double OpenFile(double channelNumber, const ValueString& path, double mode) {
    Channel& channel = ChannelFor(channelNumber);
    Close(channel);
    std::string native = NativePath(path.CStr());
    if (mode != 0) {
        channel.handle = OpenForReading(native);
        if (!channel.handle) return 0.0;
        channel.path = native;
        channel.size = OpenFileSize(channel.handle);
        return 1.0;
    }
    if (native.empty()) return 0.0;
    platform::RemoveFile(native);
    channel.handle = std::fopen(native.c_str(), "w+b");
    if (!channel.handle) {
        LogSaveFailure(native, platform::LastSystemError());
        return 0.0;
    }
    channel.path = native;
    channel.created = true;
    // Unbuffered, so a failing write is reported by the write itself.
    std::setvbuf(channel.handle, nullptr, _IONBF, 0);
    channel.writing = true;
    return 1.0;
}

// Closes the channel's file and clears the channel.
void CloseFile(double channelNumber) { Close(ChannelFor(channelNumber)); }

// Reads one unsigned byte.
void ReadByte(double channel, double& value) { value = ReadLittleEndian(channel, 1); }

// Reads an unsigned 16-bit little-endian integer.
void ReadWord(double channel, double& value) { value = ReadLittleEndian(channel, 2); }

// Reads an unsigned 32-bit little-endian integer.
void ReadLong(double channel, double& value) { value = ReadLittleEndian(channel, 4); }

// Reads a double as stored.
void ReadDouble(double channelNumber, double& value) {
    unsigned char bytes[8];
    ReadExactly(ChannelFor(channelNumber), bytes, sizeof bytes);
    std::memcpy(&value, bytes, sizeof value);
}

// Reads count raw bytes into the text, which ends at the first NUL among them.
void ReadText(double channelNumber, ValueString& text, double count) {
    Channel& channel = ChannelFor(channelNumber);
    if (!(count >= 1)) {
        text = "";
        return;
    }
    // More than the file holds would be a short read anyway; failing first avoids a huge buffer.
    // A count the text cannot hold fails the same way, even from a file that large.
    if (!channel.handle || count > static_cast<double>(RemainingBytes(channel)) ||
        count >= ValueString::MaxLength)
        RuntimeError(kErrorFileAccess);
    uint32_t bytes = static_cast<uint32_t>(count);
    char* buffer = text.GetBuffer(bytes + 1);
    if (!buffer) RuntimeError(kErrorFileAccess);
    std::memset(buffer, 0, text.Capacity());
    ReadExactly(channel, buffer, bytes);
    text.SyncLength();
}

// Reads one line: up to a LF (a CR before it dropped), the end of the file, or 1024 bytes.
void ReadLine(double channelNumber, ValueString& text) {
    Channel& channel = ChannelFor(channelNumber);
    char* buffer = text.GetBuffer(kLineBytes);
    if (!channel.handle || !buffer) RuntimeError(kErrorFileAccess);
    std::memset(buffer, 0, text.Capacity());
    TurnTo(channel, false);
    size_t total = 0;
    while (total < kLineBytes) {
        size_t wanted = std::min(kLinePiece, kLineBytes - total);
        size_t got = std::fread(buffer + total, 1, wanted, channel.handle);
        if (got == 0) RuntimeError(kErrorFileAccess);
        char* feed = static_cast<char*>(std::memchr(buffer + total, '\n', got));
        size_t end = feed ? static_cast<size_t>(feed - buffer) : total + got;
        if (feed) std::fseek(channel.handle, -static_cast<long>(total + got - end - 1), SEEK_CUR);
        channel.position += static_cast<int64_t>(feed ? end + 1 - total : got);
        total += got;
        if (feed || got < wanted) {
            if (end > 0 && buffer[end - 1] == '\r') --end;
            std::memset(buffer + end, 0, kLineBytes - end);
            break;
        }
    }
    text.SyncLength();
}

// Reads a line and converts it to a number.
void ReadLineNumber(double channel, double& value) {
    ValueString line;
    ReadLine(channel, line);
    value = line.ToNumber();
}

// Writes the low byte of the value as a 16-bit integer; values outside that range write 0.
void WriteByte(double channelNumber, double value) {
    double whole = std::trunc(value);
    int byte = whole >= -32768 && whole <= 32767 ? static_cast<int>(whole) & 0xFF : 0;
    WriteLittleEndian(channelNumber, static_cast<uint32_t>(byte), 1);
}

// Writes the low 16 bits of the truncated value.
void WriteWord(double channel, double value) { WriteLittleEndian(channel, WrapTo32Bits(value), 2); }

// Writes the truncated value as 32 bits.
void WriteLong(double channel, double value) { WriteLittleEndian(channel, WrapTo32Bits(value), 4); }

// Writes the 8 bytes of the double.
void WriteDouble(double channelNumber, double value) {
    WriteExactly(ChannelFor(channelNumber), &value, sizeof value);
}

// Writes the text's bytes without a terminator.
void WriteText(double channelNumber, const ValueString& text) {
    WriteExactly(ChannelFor(channelNumber), text.Buffer(), text.Length());
}

// Writes the text followed by "\r\n" in one write.
void WriteLine(double channelNumber, const ValueString& text) {
    Channel& channel = ChannelFor(channelNumber);
    std::string line(text.Buffer(), text.Length());
    line += "\r\n";
    WriteExactly(channel, line.data(), line.size());
}

// Writes the number as text, as a line.
void WriteLineNumber(double channel, double value) { WriteLine(channel, ValueString(value)); }

// The file's size in bytes; 0 when it cannot be opened.
double FileSizeOf(const ValueString& path) {
    std::FILE* file = OpenForReading(NativePath(path.CStr()));
    if (!file) return 0.0;
    double size = static_cast<double>(OpenFileSize(file));
    std::fclose(file);
    return size;
}

// 1 when the file can be opened for reading, else 0.
double FileExists(const ValueString& path) {
    std::FILE* file = OpenForReading(NativePath(path.CStr()));
    if (!file) return 0.0;
    std::fclose(file);
    return 1.0;
}

// Copies the source over the target; the target changes only when the whole copy succeeded.
void CopyFileContents(const ValueString& source, const ValueString& target) {
    std::FILE* in = OpenForReading(NativePath(source.CStr()));
    if (!in) return;
    int64_t remaining = OpenFileSize(in);
    std::string native = NativePath(target.CStr());
    platform::AtomicFileWriter out;
    bool ok = out.Begin(native);
    char block[kCopyBlock];
    while (ok && remaining > 0) {
        size_t count = static_cast<size_t>(std::min<int64_t>(remaining, kCopyBlock));
        ok = std::fread(block, 1, count, in) == count && out.Write(block, count);
        remaining -= static_cast<int64_t>(count);
    }
    std::fclose(in);
    if (ok) ok = out.Commit();
    if (!ok && !out.Failure().empty()) LogSaveFailure(native, out.Failure());
}

// Deletes a file.
void RemoveFile(const ValueString& path) { platform::RemoveFile(NativePath(path.CStr())); }

// The current folder with "/" separators and a trailing "/"; empty when it cannot be read.
ValueString GetCurrentDir() {
    std::string folder = platform::CurrentDirectory();
    if (folder.empty()) return ValueString();
    for (char& c : folder)
        if (c == '\\') c = '/';
    if (folder.back() != '/') folder += '/';
    return ValueString(platform::Cp1252NameFromUtf8(folder).c_str());
}

// Changes the current folder; 1 on success, else 0.
double SetCurrentDir(const ValueString& path) {
    std::string native = NativePath(path.CStr());
    return !native.empty() && platform::SetCurrentDirectory(native) ? 1.0 : 0.0;
}

// Turns every "\" of the text into "/" in place; answers the text's length.
double ToForwardSlashes(ValueString& text) {
    for (uint32_t i = 0; i < text.Length(); ++i)
        if (text.CharAt(i) == '\\') text.SetCharAt(i, '/');
    return text.Length();
}

}  // namespace kestrel
