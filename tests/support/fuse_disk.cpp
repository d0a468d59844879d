/*
 * Serves a small in-memory file system over the raw FUSE kernel protocol. FuseDisk opens
 * /dev/fuse, mounts it with that descriptor and hands the descriptor to a Server, whose thread
 * reads one request at a time, decodes its header and dispatches by opcode to a handler that
 * answers with one writev. The server keeps a flat root folder as a map of names to node ids and a
 * map of ids to nodes, and counts the kernel's lookups so that a removed file lives on while the
 * kernel still refers to it. Each open handle records whether it was written through, so that a
 * flush reports the configured close error only for handles that wrote. Teardown must unmount
 * first while the thread still answers, then wake the thread through a pipe, join it and close the
 * device.
 */
#include "support/fuse_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

namespace kestrel::test {

namespace {

constexpr uint64_t kRootNode = FUSE_ROOT_ID;
// The largest write the server agrees to in INIT; a write request carries up to this many data
// bytes after its headers.
constexpr uint32_t kMaxWrite = 128 * 1024;
constexpr size_t kRequestBytes = kMaxWrite + 4096;  // the kernel wants room for a whole write
constexpr uint32_t kBlockBytes = 4096;
// Reported as both total and free blocks and inodes, so statfs shows an empty disk whatever data
// is stored.
constexpr uint64_t kStatfsBlocks = 1 << 16;
constexpr uint32_t kNameMax = 255;

// One regular file; the root folder has no Node and is answered separately wherever an id is
// looked up.
struct Node {
    uint32_t mode = S_IFREG | 0644;
    std::string data;
    uint64_t lookups = 0;  // the kernel's references; the node goes when they and its name do
    // Cleared when the name is removed or renamed over; the node stays in nodes_ until its lookups
    // also drop to zero.
    bool linked = true;
    // Seconds since the epoch, reported as atime, mtime and ctime alike; set when the node is made
    // and on every write or setattr.
    int64_t changed = std::time(nullptr);
};

// A request's body as a structure; missing trailing bytes read as zero.
template <class T>
T BodyAs(const char* body, size_t size) {
    // Zero-initialized first so a short body leaves the rest zero: a 16-byte body read as a
    // 24-byte struct fills only the first 16 bytes.
    T value{};
    std::memcpy(&value, body, std::min(sizeof value, size));
    return value;
}

// Stops at the first NUL or at size, whichever comes first, so a name sent without a terminator is
// read no further than the body.
std::string NameAt(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

// Owns the FUSE descriptor and the stop pipe from construction on, and runs the request loop on
// its own thread for its whole lifetime.
class FuseDisk::Server {
public:
    // Errno answered by FLUSH on a handle written through since its last flush; 0 answers success.
    // Set by the test thread and read by the server thread, hence atomic.
    std::atomic<int> closeError{0};
    // Errno answered by every FSYNCDIR; 0 answers success.
    std::atomic<int> folderSyncError{0};

    Server(int device, int stopRead, int stopWrite) : device_(device), stopRead_(stopRead), stopWrite_(stopWrite) {
        // Started in the body, after every member (the request buffer and maps declared after
        // thread_ included) is constructed, so Run never meets an unbuilt member.
        thread_ = std::thread([this] { Run(); });
    }

    ~Server() {
        // One byte on the stop pipe makes poll in Run report the read end and return; the thread
        // must be gone before the descriptors it polls are closed.
        char wake = 0;
        (void)!write(stopWrite_, &wake, 1);
        thread_.join();
        // Once the device closes, whatever still uses a lazily detached mount gets ENOTCONN.
        close(device_);
        close(stopRead_);
        close(stopWrite_);
    }

private:
    // device_ is the /dev/fuse descriptor; stopRead_ and stopWrite_ are the two ends of the pipe
    // that ends Run.
    int device_, stopRead_, stopWrite_;
    std::thread thread_;
    // A member, not the thread's own: a forked child, which has no server thread, still
    // reaches it, so the leak check of a child that ends by exit() finds nothing lost.
    std::vector<char> request_ = std::vector<char>(kRequestBytes);
    // File name in the single root folder to node id; renames and removals change this map and
    // only mark nodes_.
    std::map<std::string, uint64_t> names_;
    // Node id to file, kept while a name or a kernel lookup still refers to it.
    std::map<uint64_t, Node> nodes_;
    // An entry is added at open or create, reset to false at each flush and removed at release.
    std::map<uint64_t, bool> written_;  // open handle -> written through it
    // Ids start above the root's and are never reused, so a forgotten id asked for again finds
    // nothing rather than another file.
    uint64_t nextNode_ = kRootNode + 1;
    uint64_t nextHandle_ = 1;

    // Waits in poll on both the device and the stop pipe, so a stop byte ends the loop even when
    // no request comes; each read returns one request.
    void Run() {
        std::vector<char>& request = request_;
        for (;;) {
            pollfd waits[2] = {{device_, POLLIN, 0}, {stopRead_, POLLIN, 0}};
            if (poll(waits, 2, -1) < 0) {
                // A signal interrupted the wait; polling again loses nothing.
                if (errno == EINTR) continue;
                return;
            }
            // The stop byte wins over a pending request, so nothing is served once the destructor
            // asks to end.
            if (waits[1].revents) return;
            ssize_t n = read(device_, request.data(), request.size());
            // The device is non-blocking, so a read can find nothing ready; these errors leave the
            // device usable and the loop just waits again.
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == ENOENT)) continue;
            if (n < static_cast<ssize_t>(sizeof(fuse_in_header))) return;  // unmounted (ENODEV)
            fuse_in_header header = BodyAs<fuse_in_header>(request.data(), size_t(n));
            // header.len is bounded by what was read: len 200 with n 120 serves 120 bytes, and a
            // len below the header size serves an empty body.
            size_t length = std::clamp<size_t>(header.len, sizeof header, size_t(n));
            Serve(header, request.data() + sizeof header, length - sizeof header);
        }
    }

    // Sends the out header and the body as one writev, as the device takes each reply in a single
    // write; on error the body is dropped, so Reply(h, ENOENT, body, 40) writes only a header
    // whose len is sizeof out and whose error is -ENOENT.
    void Reply(const fuse_in_header& to, int error, const void* body = nullptr, size_t size = 0) {
        fuse_out_header out{uint32_t(sizeof out + (error ? 0 : size)), -error, to.unique};
        iovec parts[2] = {{&out, sizeof out}, {const_cast<void*>(body), error ? 0 : size}};
        (void)!writev(device_, parts, 2);  // ENOENT: the request was interrupted meanwhile
    }

    // For fixed-size replies; the whole struct, padding included, is sent.
    template <class T>
    void ReplyWith(const fuse_in_header& to, const T& body) { Reply(to, 0, &body, sizeof body); }

    // Returns nullptr for the root as well as for unknown ids, since the root has no Node; callers
    // test the root separately.
    Node* Find(uint64_t id) {
        auto found = nodes_.find(id);
        return found == nodes_.end() ? nullptr : &found->second;
    }

    // Builds attributes fresh on each call; the root is a made-up folder with nlink 2, and a
    // file's nlink is 0 once its name is gone but the kernel still holds it.
    fuse_attr AttrOf(uint64_t id) {
        fuse_attr attr{};
        attr.ino = id;
        attr.blksize = kBlockBytes;
        if (id == kRootNode) {
            attr.mode = S_IFDIR | 0755;
            attr.nlink = 2;
            return attr;
        }
        // at() throws on an unknown id, so callers pass only the root or ids already found.
        const Node& node = nodes_.at(id);
        attr.mode = node.mode;
        attr.nlink = node.linked ? 1 : 0;
        attr.size = node.data.size();
        // Counted in 512-byte units and rounded up: 1 byte gives 1 block, 513 bytes give 2.
        attr.blocks = (node.data.size() + 511) / 512;
        attr.atime = attr.mtime = attr.ctime = uint64_t(node.changed);
        return attr;
    }

    // Each entry handed to the kernel is a lookup the kernel later returns through FORGET, so the
    // count rises here and only here.
    fuse_entry_out EntryOf(uint64_t id) {
        ++nodes_.at(id).lookups;
        fuse_entry_out entry{};
        entry.nodeid = id;
        entry.attr = AttrOf(id);  // no caching: every change is asked for again
        return entry;
    }

    // Drops up to count kernel references, never below zero, and erases the node only when it is
    // both unreferenced and nameless; count 0 just applies that test, as Unlink does.
    void Forget(uint64_t id, uint64_t count) {
        Node* node = Find(id);
        if (!node) return;
        node->lookups -= std::min(node->lookups, count);
        if (node->lookups == 0 && !node->linked) nodes_.erase(id);
    }

    // An absent name is ignored, which lets Rename call this for a target that may not exist.
    void Unlink(const std::string& name) {
        auto found = names_.find(name);
        if (found == names_.end()) return;
        // Once marked nameless, Forget(id, 0) frees the node at once only if the kernel holds no
        // lookup on it.
        nodes_.at(found->second).linked = false;
        uint64_t id = found->second;
        names_.erase(found);
        Forget(id, 0);
    }

    // Every open and create gets a fresh handle that starts unwritten; FLUSH and RELEASE find it
    // by the fh the kernel sends back.
    uint64_t OpenHandle() {
        written_[nextHandle_] = false;
        return nextHandle_++;
    }

    // Dispatches one request; every opcode gets exactly one reply except FORGET, BATCH_FORGET and
    // INTERRUPT, which are never answered.
    void Serve(const fuse_in_header& header, const char* body, size_t size) {
        switch (header.opcode) {
        case FUSE_INIT: return Init(header, body, size);
        case FUSE_LOOKUP: return Lookup(header, NameAt(body, size));
        case FUSE_FORGET: return Forget(header.nodeid, BodyAs<fuse_forget_in>(body, size).nlookup);
        case FUSE_BATCH_FORGET: return BatchForget(body, size);
        case FUSE_GETATTR: return Attributes(header);
        case FUSE_SETATTR: return SetAttributes(header, BodyAs<fuse_setattr_in>(body, size));
        case FUSE_CREATE: return Create(header, body, size);
        case FUSE_OPEN: return Open(header);
        case FUSE_READ: return Read(header, BodyAs<fuse_read_in>(body, size));
        case FUSE_WRITE: return Write(header, body, size);
        case FUSE_FLUSH: return Flush(header, BodyAs<fuse_flush_in>(body, size));
        case FUSE_RELEASE:
            // Drops the handle's written flag; a later flush on the same fh finds no entry and
            // answers 0.
            written_.erase(BodyAs<fuse_release_in>(body, size).fh);
            return Reply(header, 0);
        case FUSE_RENAME: return Rename(header, body, size, sizeof(fuse_rename_in), 0);
        case FUSE_RENAME2:
            // RENAME2 has a larger fixed part before the names, so the skip differs and its flags
            // are checked.
            return Rename(header, body, size, sizeof(fuse_rename2_in), BodyAs<fuse_rename2_in>(body, size).flags);
        case FUSE_UNLINK: return Remove(header, NameAt(body, size));
        // Folder opens keep no handle state; the zeroed reply gives fh 0.
        case FUSE_OPENDIR: return ReplyWith(header, fuse_open_out{});
        case FUSE_READDIR: return ReadFolder(header, BodyAs<fuse_read_in>(body, size));
        case FUSE_FSYNCDIR: return Reply(header, folderSyncError.load());
        case FUSE_STATFS: return Statfs(header);
        case FUSE_FSYNC:
        case FUSE_RELEASEDIR:
        case FUSE_ACCESS:
        case FUSE_DESTROY: return Reply(header, 0);
        case FUSE_INTERRUPT: return;  // every request is answered at once anyway
        // Anything else, such as making a folder or a link, is refused with ENOSYS.
        default: return Reply(header, ENOSYS);
        }
    }

    // Answers the handshake: keeps this header's major version, takes the smaller of both minors
    // and, of the kernel's offered flags, accepts only big writes.
    void Init(const fuse_in_header& header, const char* body, size_t size) {
        auto in = BodyAs<fuse_init_in>(body, size);
        fuse_init_out out{};
        out.major = FUSE_KERNEL_VERSION;
        out.minor = std::min<uint32_t>(in.minor, FUSE_KERNEL_MINOR_VERSION);
        out.max_readahead = in.max_readahead;
        out.flags = in.flags & FUSE_BIG_WRITES;  // no write-back cache: each write is sent through
        // A background limit of 1 keeps at most one asynchronous request outstanding for this
        // one-threaded server.
        out.max_background = 1;
        out.congestion_threshold = 1;
        out.max_write = kMaxWrite;
        out.time_gran = 1;
        ReplyWith(header, out);
    }

    // Only the root holds names, so a lookup under any other node fails with ENOENT like a missing
    // name.
    void Lookup(const fuse_in_header& header, const std::string& name) {
        auto found = names_.find(name);
        if (header.nodeid != kRootNode || found == names_.end()) return Reply(header, ENOENT);
        ReplyWith(header, EntryOf(found->second));
    }

    // Reads count entries after the fixed header but stops at the body's end: count 5 with room
    // for 3 forgets 3.
    void BatchForget(const char* body, size_t size) {
        auto in = BodyAs<fuse_batch_forget_in>(body, size);
        const char* at = body + sizeof in;
        for (uint32_t i = 0; i < in.count && size_t(at - body) + sizeof(fuse_forget_one) <= size; ++i) {
            auto one = BodyAs<fuse_forget_one>(at, sizeof(fuse_forget_one));
            Forget(one.nodeid, one.nlookup);
            at += sizeof one;
        }
    }

    // The root always exists; any other id must still be in nodes_, which includes an unlinked
    // file the kernel still holds.
    void Attributes(const fuse_in_header& header) {
        if (header.nodeid != kRootNode && !Find(header.nodeid)) return Reply(header, ENOENT);
        fuse_attr_out out{};
        out.attr = AttrOf(header.nodeid);
        ReplyWith(header, out);
    }

    // Applies only mode and size and ignores other fields such as times, but stamps changed on
    // every setattr, then answers with the resulting attributes.
    void SetAttributes(const fuse_in_header& header, const fuse_setattr_in& in) {
        Node* node = Find(header.nodeid);
        // The root has no Node, so its attributes cannot be changed.
        if (!node) return Reply(header, header.nodeid == kRootNode ? EPERM : ENOENT);
        // The file type is forced back to regular whatever type bits arrive.
        if (in.valid & FATTR_MODE) node->mode = S_IFREG | (in.mode & 07777);
        // Growing pads with NUL bytes and shrinking cuts the data, as std::string::resize does.
        if (in.valid & FATTR_SIZE) node->data.resize(in.size);
        node->changed = std::time(nullptr);
        Attributes(header);
    }

    // Creates or reopens a name in the root and answers with both an entry (one lookup) and an
    // open handle in a single reply.
    void Create(const fuse_in_header& header, const char* body, size_t size) {
        auto in = BodyAs<fuse_create_in>(body, size);
        // Checked after BodyAs so in is zero-filled even for a short body, which has no room for a
        // name anyway.
        if (size < sizeof in) return Reply(header, EPROTO);
        std::string name = NameAt(body + sizeof in, size - sizeof in);
        if (header.nodeid != kRootNode) return Reply(header, ENOENT);
        if (name.size() > kNameMax) return Reply(header, ENAMETOOLONG);
        auto found = names_.find(name);
        // Without O_EXCL an existing name is opened as is, keeping its mode and its data unless
        // O_TRUNC.
        if (found != names_.end() && (in.flags & O_EXCL)) return Reply(header, EEXIST);
        uint64_t id = found != names_.end() ? found->second : nextNode_++;
        Node& node = nodes_[id];
        if (found == names_.end()) {
            // Mode 0666 with umask 022 gives 0644.
            node.mode = S_IFREG | (in.mode & ~in.umask & 07777);
            names_[name] = id;
        }
        if (in.flags & O_TRUNC) node.data.clear();
        // The two structs are sent back to back as one body.
        struct {
            fuse_entry_out entry;
            fuse_open_out open;
        } out{EntryOf(id), fuse_open_out{OpenHandle(), 0, 0}};
        ReplyWith(header, out);
    }

    // Any existing file opens with a new handle; the root is a folder, so it answers EISDIR.
    void Open(const fuse_in_header& header) {
        if (!Find(header.nodeid)) return Reply(header, header.nodeid == kRootNode ? EISDIR : ENOENT);
        ReplyWith(header, fuse_open_out{OpenHandle(), 0, 0});
    }

    // Clamps the range to the data: with 100 bytes, offset 90 and size 4096 return 10 bytes, and
    // an offset past the end returns none.
    void Read(const fuse_in_header& header, const fuse_read_in& in) {
        Node* node = Find(header.nodeid);
        // Reads go by node id, not by handle; an id no longer in nodes_ answers EBADF.
        if (!node) return Reply(header, EBADF);
        size_t from = std::min<size_t>(in.offset, node->data.size());
        size_t count = std::min<size_t>(in.size, node->data.size() - from);
        Reply(header, 0, node->data.data() + from, count);
    }

    // Copies the data that follows the fixed header to in.offset and marks the handle as written,
    // so the next FLUSH on it reports closeError.
    void Write(const fuse_in_header& header, const char* body, size_t size) {
        auto in = BodyAs<fuse_write_in>(body, size);
        Node* node = Find(header.nodeid);
        if (!node) return Reply(header, EBADF);
        // The body must hold the whole announced payload: in.size 100 with 60 bytes after the
        // header answers EPROTO.
        if (size < sizeof in || size - sizeof in < in.size) return Reply(header, EPROTO);
        // Grows first so replace overwrites rather than inserts: with 10 bytes, offset 20 and size
        // 5 give 25 bytes, 10 to 19 NUL and 20 to 24 the new data.
        if (node->data.size() < in.offset + in.size) node->data.resize(in.offset + in.size);
        node->data.replace(in.offset, in.size, body + sizeof in, in.size);
        node->changed = std::time(nullptr);
        written_[in.fh] = true;
        ReplyWith(header, fuse_write_out{in.size, 0});
    }

    // What a network file system does with a full disk: the written data is sent at close,
    // and the close reports it lost.
    void Flush(const fuse_in_header& header, const fuse_flush_in& in) {
        // Only a handle that wrote since its last flush fails, and only once: the flag is cleared,
        // so a second flush of it answers 0.
        auto handle = written_.find(in.fh);
        bool written = handle != written_.end() && handle->second;
        if (handle != written_.end()) handle->second = false;
        Reply(header, written ? closeError.load() : 0);
    }

    // The two names follow the fixed part back to back, each ended by a NUL; skip is the size of
    // that fixed part for RENAME or RENAME2.
    void Rename(const fuse_in_header& header, const char* body, size_t size, size_t skip, uint32_t flags) {
        if (size < skip) return Reply(header, EPROTO);
        const char* names = body + skip;
        size -= skip;
        std::string from = NameAt(names, size);
        // With no byte left after the first name the target is empty, which is refused below with
        // EINVAL.
        std::string to = from.size() < size ? NameAt(names + from.size() + 1, size - from.size() - 1) : "";
        auto found = names_.find(from);
        if (header.nodeid != kRootNode || found == names_.end()) return Reply(header, ENOENT);
        // Only RENAME_NOREPLACE is supported; any other flag bit answers EINVAL.
        if (flags & ~uint32_t(RENAME_NOREPLACE)) return Reply(header, EINVAL);
        if ((flags & RENAME_NOREPLACE) && names_.count(to)) return Reply(header, EEXIST);
        if (to.empty() || to.size() > kNameMax) return Reply(header, to.empty() ? EINVAL : ENAMETOOLONG);
        uint64_t id = found->second;
        names_.erase(found);
        // Renaming onto another existing name unlinks it, freeing that node at once or leaving it
        // to the kernel's lookups; renaming a name to itself just puts it back.
        if (to != from) Unlink(to);
        names_[to] = id;
        Reply(header, 0);
    }

    void Remove(const fuse_in_header& header, const std::string& name) {
        // Only the root holds names, so any other parent fails like a missing name.
        if (header.nodeid != kRootNode || !names_.count(name)) return Reply(header, ENOENT);
        Unlink(name);
        Reply(header, 0);
    }

    // Lists . and .. then every name in map order, starting at the kernel's offset, which is the
    // off field of the last entry it got: each entry's off is its index plus one.
    void ReadFolder(const fuse_in_header& header, const fuse_read_in& in) {
        std::vector<std::pair<std::string, uint64_t>> entries = {{".", kRootNode}, {"..", kRootNode}};
        entries.insert(entries.end(), names_.begin(), names_.end());
        std::vector<char> out;
        for (uint64_t i = in.offset; i < entries.size(); ++i) {
            const auto& [name, id] = entries[i];
            // Each entry is the fixed dirent header plus the name, padded by FUSE_DIRENT_ALIGN.
            size_t bytes = FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + name.size());
            // Stops at the first entry that would overflow the kernel's buffer; the next READDIR
            // resumes from that index.
            if (out.size() + bytes > in.size) break;
            fuse_dirent dirent{id, i + 1, uint32_t(name.size()), id == kRootNode ? DT_DIR : DT_REG};
            size_t at = out.size();
            // Zero fill leaves the padding after the name zero.
            out.resize(at + bytes, 0);
            std::memcpy(out.data() + at, &dirent, FUSE_NAME_OFFSET);
            std::memcpy(out.data() + at + FUSE_NAME_OFFSET, name.data(), name.size());
        }
        Reply(header, 0, out.data(), out.size());
    }

    // Reports a fixed, fully free disk; namelen matches the limit Create and Rename enforce.
    void Statfs(const fuse_in_header& header) {
        fuse_statfs_out out{};
        out.st.blocks = out.st.bfree = out.st.bavail = kStatfsBlocks;
        out.st.files = out.st.ffree = kStatfsBlocks;
        out.st.bsize = out.st.frsize = kBlockBytes;
        out.st.namelen = kNameMax;
        ReplyWith(header, out);
    }
};

// Each failing step records a message in failure_ and leaves server_ empty, which Mounted()
// reports; the device is closed on those paths.
FuseDisk::FuseDisk(const std::string& mountPoint) : mountPoint_(mountPoint) {
    std::error_code ignored;
    // Errors are ignored here; a missing folder makes mount fail with its own message.
    std::filesystem::create_directories(mountPoint_, ignored);
    int device = open("/dev/fuse", O_RDWR | O_NONBLOCK | O_CLOEXEC);  // a withdrawn request never blocks
    if (device < 0) {
        failure_ = std::string("cannot open /dev/fuse: ") + std::strerror(errno);
        return;
    }
    // The options give the kernel the descriptor to talk through and the root's mode and owner;
    // default_permissions has the kernel check access from the reported modes.
    std::string options = "fd=" + std::to_string(device) +
                          ",rootmode=40000,user_id=0,group_id=0,default_permissions";
    int stop[2];
    if (mount("kestrel-test", mountPoint_.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        failure_ = "cannot mount a FUSE file system on " + mountPoint_ + ": " + std::strerror(errno);
        close(device);
    } else if (pipe2(stop, O_CLOEXEC) != 0) {
        failure_ = std::string("no pipe to stop the FUSE server: ") + std::strerror(errno);
        // The mount already exists, so it is detached before the device closes.
        umount2(mountPoint_.c_str(), MNT_DETACH);
        close(device);
    } else {
        server_ = std::make_unique<Server>(device, stop[0], stop[1]);
    }
}

FuseDisk::~FuseDisk() {
    if (!server_) return;
    // The server answers until the mount is gone, so that the unmount never waits on it.
    if (umount(mountPoint_.c_str()) != 0) umount2(mountPoint_.c_str(), MNT_DETACH);
    // Stopping the thread and closing the device happen in Server's destructor, after the unmount
    // above.
    server_.reset();
}

// server_ must exist, so call these only when Mounted(); the atomics let the test thread change
// them while the server thread serves.
void FuseDisk::FailCloseOfWrittenFiles(int error) { server_->closeError = error; }

void FuseDisk::FailFolderSync(int error) { server_->folderSyncError = error; }

}  // namespace kestrel::test
