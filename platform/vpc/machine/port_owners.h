// Who answers each of the 64 Ki I/O ports, a byte each, looked up by every port access.
#pragma once
#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace vpc {

// Mapped from the kernel's zero pages, so that only the 4 KiB pages where a device was
// registered are resident (one on a PC, whose devices all sit below port 1000h); a lookup is
// a plain index all the same.
class PortOwners {
public:
    PortOwners()
        : owners_(static_cast<uint8_t*>(
              mmap(nullptr, kPorts, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {
        if (owners_ == MAP_FAILED) throw std::bad_alloc();
    }
    ~PortOwners() { munmap(owners_, kPorts); }
    PortOwners(const PortOwners&) = delete;
    PortOwners& operator=(const PortOwners&) = delete;

    uint8_t& operator[](uint16_t port) { return owners_[port]; }

private:
    static constexpr size_t kPorts = 0x10000;
    uint8_t* owners_;
};

}  // namespace vpc
