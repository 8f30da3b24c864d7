/*
 * Creates, looks up and frees the stores by MID under the table's lock; obtain takes no lock
 * itself and relies on its caller holding it.
 */
#include "midstore.h"

#include <new>

namespace dalcore {

MidStore& MidStoreTable::Entries::obtain(std::uint8_t mid) {
    if (!slots[mid])
        slots[mid] = std::make_unique<MidStore>();
    return *slots[mid];
}

void MidStoreTable::initMID(std::uint8_t mid) {
    std::lock_guard lock(mutex_);
    try {
        entries_.obtain(mid);
    } catch (const std::bad_alloc&) {
        // No memory: the MID stays without a store.
    }
}

bool MidStoreTable::checkMID(std::uint8_t mid) {
    std::lock_guard lock(mutex_);
    return entries_.find(mid) != nullptr;
}

void MidStoreTable::destroyMID(std::uint8_t mid) {
    // Declared before the lock, so it is destroyed after the unlock and freeing the store does not
    // hold up other threads.
    std::unique_ptr<MidStore> released;
    std::lock_guard lock(mutex_);
    released = std::move(entries_.slots[mid]);
}

void MidStoreTable::clear() {
    std::lock_guard lock(mutex_);
    for (auto& slot : entries_.slots)
        slot.reset();
}

} // namespace dalcore
