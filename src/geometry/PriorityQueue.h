#pragma once
// Fixed-capacity binary heap; the element that compares lowest is on top.
#include <functional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vantu {

template <class T>
class PriorityQueue {
public:
    // Negative for x before y, 0 for equal, positive for x after y.
    using Comparer = std::function<int(const T& x, const T& y)>;

    PriorityQueue(int maxSize, Comparer comparer)
        : _comparer(std::move(comparer)), _heap(CheckedSize(maxSize)) {}
    // type 0 puts the smallest on top, any other value the largest.
    explicit PriorityQueue(int maxSize, int type = 0) : _type(type), _heap(CheckedSize(maxSize)) {}

    // Throws std::out_of_range when full; the queue is left unchanged.
    void Push(const T& x) {
        if (_sz >= static_cast<int>(_heap.size())) throw std::out_of_range("PriorityQueue is full");
        int i = _sz;
        ++_sz;
        ++_count;
        while (i > 0) {
            int p = (i - 1) / 2;
            if (Compare(Slot(p), x) <= 0) break;
            Slot(i) = Slot(p);
            i = p;
        }
        Slot(i) = x;
    }

    // Throws std::out_of_range when empty; the queue is left unchanged.
    T Pop() {
        if (_sz <= 0) throw std::out_of_range("PriorityQueue is empty");
        --_count;
        T result = Slot(0);
        --_sz;
        T last = Slot(_sz);
        int c = 0;
        int d = 1;
        while (d < _sz) {
            if (d + 1 < _sz && Compare(Slot(d + 1), Slot(d)) < 0) ++d;
            if (Compare(Slot(d), last) >= 0) break;
            Slot(c) = Slot(d);
            c = d;
            d = 2 * c + 1;
        }
        Slot(c) = last;
        return result;
    }

    // Throws std::out_of_range when empty.
    const T& Peek() const {
        if (_sz <= 0) throw std::out_of_range("PriorityQueue is empty");
        return _heap[0];
    }

    int Count() const { return _count; }

    bool Contains(const T& x) const {
        for (int i = 0; i < _sz; ++i)
            if (_heap[static_cast<size_t>(i)] == x) return true;
        return false;
    }

    void Clear() {
        while (_sz > 0) Pop();
    }

    // The held elements in heap slot order.
    std::span<const T> GetEnumerator() const {
        return std::span<const T>(_heap.data(), static_cast<size_t>(_sz));
    }
    std::vector<T> ToArray() const { return std::vector<T>(_heap.begin(), _heap.begin() + _sz); }
    auto begin() const { return _heap.begin(); }
    auto end() const { return _heap.begin() + _sz; }

    int Compare(const T& x, const T& y) const {
        if (_comparer) return _comparer(x, y);
        const T& a = _type == 0 ? x : y;
        const T& b = _type == 0 ? y : x;
        if (a < b) return -1;
        if (b < a) return 1;
        return 0;
    }

private:
    static size_t CheckedSize(int maxSize) {
        if (maxSize < 0) throw std::invalid_argument("PriorityQueue: maxSize must not be negative");
        return static_cast<size_t>(maxSize);
    }
    T& Slot(int i) { return _heap[static_cast<size_t>(i)]; }

    Comparer _comparer;
    int _type = 0;
    std::vector<T> _heap;
    int _sz = 0;
    int _count = 0;
};

}  // namespace vantu
