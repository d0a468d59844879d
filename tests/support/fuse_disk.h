// A disk that fails where tmpfs and ext4 never do: at close, the way a network file system
// reports a full disk when a written file is flushed, and at the folder's sync. It is a small
// in-memory file system of one flat folder of regular files, served by a thread of the test
// process through /dev/fuse with the kernel's own protocol (no FUSE library is installed), and
// mounted by the test itself (tests run as root). Where /dev/fuse cannot be opened or the
// mount is refused, Failure() says why so that the test can skip.
#pragma once

#include <memory>
#include <string>

namespace kestrel::test {

class FuseDisk {
public:
    explicit FuseDisk(const std::string& mountPoint);  // makes the folder, mounts, starts serving
    ~FuseDisk();                                    // unmounts (lazily when busy), stops serving
    FuseDisk(const FuseDisk&) = delete;
    FuseDisk& operator=(const FuseDisk&) = delete;

    bool Mounted() const { return server_ != nullptr; }
    const std::string& Failure() const { return failure_; }  // why it is not mounted
    // From now on, closing a file written through that descriptor answers this errno (0: none).
    void FailCloseOfWrittenFiles(int error);
    void FailFolderSync(int error);                 // fsync of the folder answers this errno

private:
    class Server;
    std::string mountPoint_;
    std::unique_ptr<Server> server_;
    std::string failure_;
};

}  // namespace kestrel::test
