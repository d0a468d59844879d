// ENet's memory: it allocates for every packet, command and acknowledgement, a few blocks for
// each message. In a process with threads, glibc's allocator takes its arena lock as soon as
// its per-thread cache (7 blocks a size) runs dry, which a stream of messages does at every
// datagram; so ENet's small blocks come from per-thread lists of freed blocks of a few sizes
// instead, with a bounded length. A block freed on another thread than it came from joins that
// thread's list; a block over the largest size, or beyond a full list, goes to the system.
#include <cstddef>
#include <cstdlib>

#include "network/network_c.h"

// Under AddressSanitizer ENet keeps the system's allocator, so a kept block cannot hide a use
// after free.
#if defined(__SANITIZE_ADDRESS__)
#define KESTREL_ENET_KEEPS_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTREL_ENET_KEEPS_BLOCKS 0
#endif
#endif
#ifndef KESTREL_ENET_KEEPS_BLOCKS
#define KESTREL_ENET_KEEPS_BLOCKS 1
#endif

namespace kestrel {

#if KESTREL_ENET_KEEPS_BLOCKS
namespace {

constexpr size_t kHeaderBytes = alignof(std::max_align_t);  // the block's size class, keeping the alignment
constexpr size_t kClassBytes = 32;
constexpr size_t kClasses = 8;                 // blocks of 32 to 256 bytes, header included
constexpr size_t kSystemBlock = kClasses;      // the size class of blocks that are not kept
constexpr size_t kKeptBlocksPerClass = 512;    // a window of unacknowledged messages and their commands

struct FreeBlock {
    FreeBlock* next;
};

struct BlockLists {
    FreeBlock* heads[kClasses] = {};
    size_t counts[kClasses] = {};
    // Blocks freed on the thread after this are not kept.
    ~BlockLists() {
        for (size_t i = 0; i < kClasses; ++i) {
            while (heads[i]) {
                FreeBlock* next = heads[i]->next;
                std::free(heads[i]);
                heads[i] = next;
            }
            counts[i] = kKeptBlocksPerClass;
        }
    }
};

thread_local BlockLists lists;

size_t SizeClass(size_t bytes) {
    size_t whole = bytes + kHeaderBytes;
    return whole <= kClasses * kClassBytes ? (whole - 1) / kClassBytes : kSystemBlock;
}

void* Allocate(size_t bytes) {
    size_t sizeClass = SizeClass(bytes);
    void* block = nullptr;
    if (sizeClass < kClasses && lists.heads[sizeClass]) {
        FreeBlock* head = lists.heads[sizeClass];
        lists.heads[sizeClass] = head->next;
        lists.counts[sizeClass] -= 1;
        block = head;
    } else {
        block = std::malloc(sizeClass < kClasses ? (sizeClass + 1) * kClassBytes : bytes + kHeaderBytes);
        if (!block) return nullptr;
    }
    *static_cast<size_t*>(block) = sizeClass;
    return static_cast<char*>(block) + kHeaderBytes;
}

void Release(void* memory) {
    if (!memory) return;
    void* block = static_cast<char*>(memory) - kHeaderBytes;
    size_t sizeClass = *static_cast<size_t*>(block);
    if (sizeClass >= kClasses || lists.counts[sizeClass] >= kKeptBlocksPerClass) {
        std::free(block);
        return;
    }
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = lists.heads[sizeClass];
    lists.heads[sizeClass] = freed;
    lists.counts[sizeClass] += 1;
}

}  // namespace
#endif

int InitializeEnet() {
#if KESTREL_ENET_KEEPS_BLOCKS
    ENetCallbacks callbacks{Allocate, Release, nullptr};
    return enet_initialize_with_callbacks(ENET_VERSION, &callbacks);
#else
    return enet_initialize();
#endif
}

}  // namespace kestrel
