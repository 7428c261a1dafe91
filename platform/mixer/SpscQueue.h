// A bounded lock-free queue for exactly one producer thread and one consumer thread: the way commands
// reach the audio thread and the way finished voices and captured sound come back from it.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace engine {

// Capacity is rounded up to a power of two. T must be trivially copyable so that neither side ever
// runs a constructor or destructor that could allocate or free; the storage is allocated once, by the
// thread that creates the queue, and never again.
//
// Thread safety: TryPush/PushSome/PushAll only from the producer thread, TryPop/PopSome only from
// the consumer thread; none of them blocks, locks or allocates.
template <typename T>
class SpscQueue {
    static_assert(std::is_trivially_copyable_v<T>, "queue elements are copied as plain bytes");

public:
    explicit SpscQueue(size_t minCapacity) {
        size_t capacity = 1;
        while (capacity < minCapacity) capacity <<= 1;
        mask = capacity - 1;
        slots = std::make_unique<T[]>(capacity);
    }
    SpscQueue(const SpscQueue&) = delete;
    SpscQueue& operator=(const SpscQueue&) = delete;

    size_t Capacity() const { return mask + 1; }

    // Producer: appends one element; false when the queue is full (nothing is written).
    bool TryPush(const T& value) {
        const size_t tail = writeIndex.load(std::memory_order_relaxed);
        if (tail - cachedReadIndex > mask) {
            cachedReadIndex = readIndex.load(std::memory_order_acquire);
            if (tail - cachedReadIndex > mask) return false;
        }
        slots[tail & mask] = value;
        writeIndex.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Producer: appends as many of the `count` elements as fit and returns how many that was.
    size_t PushSome(const T* values, size_t count) {
        const size_t tail = writeIndex.load(std::memory_order_relaxed);
        cachedReadIndex = readIndex.load(std::memory_order_acquire);
        const size_t room = Capacity() - (tail - cachedReadIndex);
        const size_t n = count < room ? count : room;
        for (size_t i = 0; i < n; ++i) slots[(tail + i) & mask] = values[i];
        writeIndex.store(tail + n, std::memory_order_release);
        return n;
    }

    // Producer: appends all `count` elements, or none of them when they do not all fit.
    bool PushAll(const T* values, size_t count) {
        const size_t tail = writeIndex.load(std::memory_order_relaxed);
        if (Capacity() - (tail - cachedReadIndex) < count) {
            cachedReadIndex = readIndex.load(std::memory_order_acquire);
            if (Capacity() - (tail - cachedReadIndex) < count) return false;
        }
        for (size_t i = 0; i < count; ++i) slots[(tail + i) & mask] = values[i];
        writeIndex.store(tail + count, std::memory_order_release);
        return true;
    }

    // Consumer: takes the oldest element; false when the queue is empty.
    bool TryPop(T& value) {
        const size_t head = readIndex.load(std::memory_order_relaxed);
        if (head == cachedWriteIndex) {
            cachedWriteIndex = writeIndex.load(std::memory_order_acquire);
            if (head == cachedWriteIndex) return false;
        }
        value = slots[head & mask];
        readIndex.store(head + 1, std::memory_order_release);
        return true;
    }

    // Consumer: takes up to `count` of the oldest elements and returns how many it took.
    size_t PopSome(T* values, size_t count) {
        const size_t head = readIndex.load(std::memory_order_relaxed);
        cachedWriteIndex = writeIndex.load(std::memory_order_acquire);
        const size_t available = cachedWriteIndex - head;
        const size_t n = count < available ? count : available;
        for (size_t i = 0; i < n; ++i) values[i] = slots[(head + i) & mask];
        readIndex.store(head + n, std::memory_order_release);
        return n;
    }

private:
    // The two indices sit on cache lines of their own so that the threads do not slow each other down
    // by writing to one line. Each side keeps a private copy of the other side's index and refreshes
    // it only when the queue looks full (producer) or empty (consumer).
    alignas(64) std::atomic<size_t> writeIndex{0};
    size_t cachedReadIndex = 0;  // Producer only.
    alignas(64) std::atomic<size_t> readIndex{0};
    size_t cachedWriteIndex = 0;  // Consumer only.
    alignas(64) size_t mask = 0;
    std::unique_ptr<T[]> slots;
};

}  // namespace engine
