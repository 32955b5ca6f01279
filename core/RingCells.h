#pragma once
// The cells a spawn sequence visits, in order: for each ring r from 0 to the range, every cell of
// the cube of half-width r around the origin, x outermost and z innermost.
#include "core/Index.h"

namespace kv {

class RingCells {
public:
    RingCells(Index origin, int range) : o_(origin), range_(range) {}

    class iterator {
    public:
        iterator(Index o, int range, int ring) : o_(o), range_(range), ring_(ring) { Restart(); }
        const Index& operator*() const { return cell_; }
        bool operator!=(const iterator& other) const { return ring_ != other.ring_ || cell_ != other.cell_; }
        iterator& operator++() {
            if (++cell_.z <= o_.z + ring_) return *this;
            cell_.z = o_.z - ring_;
            if (++cell_.y <= o_.y + ring_) return *this;
            cell_.y = o_.y - ring_;
            if (++cell_.x <= o_.x + ring_) return *this;
            ++ring_;
            Restart();
            return *this;
        }

    private:
        void Restart() {
            if (ring_ > range_) ring_ = range_ + 1;
            const int r = ring_ > range_ ? 0 : ring_;
            cell_ = Index(o_.x - r, o_.y - r, o_.z - r);
        }
        Index o_;
        int range_, ring_;
        Index cell_;
    };

    iterator begin() const { return {o_, range_, 0}; }
    iterator end() const { return {o_, range_, range_ + 1}; }

private:
    Index o_;
    int range_;
};

}  // namespace kv
