/*
 * Keeps one ring of float samples per channel, all sharing one write position, and lets chained
 * buffers read windows of it without copying. Record or WriteChannels fills the element at that
 * position and advances, and Notify then tells the owners down the chain. Reads by index go
 * through RootIndex to the root's storage. A change of length or channel count passes through
 * Reallocate, which empties the samples, refits the child and informs the owner. A buffer that
 * gains a parent gives up its own storage, so one that is cut loose needs Reallocate before it can
 * record.
 */
#include "probes/circular_buffer.h"

#include <algorithm>
#include <string>

#include "framework/nengine.h"
#include "platform/host.h"
#include "platform/messages.h"
#include "probes/probe.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(NCircularBuffer, NObject, 0);

NCircularBuffer::~NCircularBuffer() {
    DetachChain();
}

void NCircularBuffer::Serialize(Archive& ar) {
    NObject::Serialize(ar);
    if (ar.IsStoring()) {
        SerializeReference(ar, owner);
        SerializeReference(ar, child);
        SerializeReference(ar, parent);
    } else {
        // The links follow from how the probes stand; the stored ones are read past.
        for (int i = 0; i < 3; ++i) {
            // Each stored reference takes two 4-byte values, and both must be consumed or the
            // fields after them would be read from the wrong place.
            ar.ReadU32();
            ar.ReadI32();
        }
    }
    ar.Transfer(length_);
    ar.Transfer(messageEvery_);
    ar.Transfer(channelCount_);
    ar.Transfer(childOffset_);
    if (ar.IsLoading()) {
        // Values from a file are forced into range here, since later code divides by the length
        // once it is not zero and sizes storage from these counts.
        length_ = std::max(length_, 0);
        channelCount_ = std::max(channelCount_, 0);
        messageEvery_ = std::max(messageEvery_, 1);
        childOffset_ = 0;
        position_ = 0;
        counter_ = 0;
    }
}

void NCircularBuffer::Describe(Description& out) const {
    NObject::Describe(out);
    out.emplace_back("length", std::to_string(length_));
    out.emplace_back("channels", std::to_string(channelCount_));
    out.emplace_back("every", std::to_string(messageEvery_));
    if (parent) out.emplace_back("chained", "at " + std::to_string(parent->childOffset_));
}

const NCircularBuffer& NCircularBuffer::Root() const {
    const NCircularBuffer* b = this;
    for (int depth = 0; b->parent && depth < kMaxChain; ++depth) b = b->parent;
    return *b;
}

NCircularBuffer& NCircularBuffer::Root() {
    return const_cast<NCircularBuffer&>(std::as_const(*this).Root());
}

void NCircularBuffer::ReportNoMemory() {
    if (component)
        if (DocumentHost* host = component->Host()) host->Messages().Report(kNoMemory);
}

void NCircularBuffer::Reallocate() {
    if (!parent) {
        // The product is taken in 64 bits because two 32-bit factors can overflow. With zero
        // channels one row is still allocated, which GetChannelWindow serves as channel 0.
        const std::int64_t count = std::int64_t{length_} * std::max(channelCount_, 1);
        const std::uint64_t bytes = static_cast<std::uint64_t>(count) * sizeof(float);
        std::lock_guard lock(mutex_);
        // Asked while the old block still counts, which the new one replaces.
        const bool admitted = MemoryBudget::Admit(bytes, storage_.capacity() * sizeof(float));
        // Swapping with an empty vector really frees the block, where clear would keep its
        // capacity and leave old and new in memory together.
        decltype(storage_)().swap(storage_);
        allocated_ = false;
        position_ = 0;
        written_ = 0;
        if (admitted) {
            try {
                storage_.assign(static_cast<std::size_t>(count), 0.0f);
                allocated_ = true;
            } catch (const std::bad_alloc&) {
                decltype(storage_)().swap(storage_);
            }
        }
    }
    if (!parent && !allocated_) ReportNoMemory();
    // A child keeps its window, moved inside this buffer when it no longer fits.
    if (child) {
        // If this buffer shrinks from 100 to 60 samples, a child of 30 at offset 50 keeps its
        // offset and is cut to 10.
        const std::int32_t offset = std::clamp(childOffset_, 0, length_);
        NCircularBuffer* c = child;
        c->AttachToParent(this, offset);
        if (c->length_ > length_ - offset) c->SetLength(length_ - offset);
    }
    if (owner) owner->BufferChanged();
}

void NCircularBuffer::ResetAfterLoad() {
    counter_ = 0;
    position_ = 0;
    if (!parent) Reallocate();
}

void NCircularBuffer::SetLength(std::int32_t n) {
    n = std::max(n, 0);
    if (parent) n = std::min(n, parent->length_);
    length_ = n;
    Reallocate();
}

void NCircularBuffer::SetChannelCount(std::int32_t n) {
    n = std::max(n, 0);
    NCircularBuffer* b = this;
    for (int depth = 0; b && depth < kMaxChain; ++depth, b = b->child) {
        b->channelCount_ = n;
        b->Reallocate();
    }
}

void NCircularBuffer::SetMessageEvery(std::int32_t n) {
    messageEvery_ = std::max(n, 1);
    Notify();
}

void NCircularBuffer::AdvanceLocked(bool& notify) {
    // The position after the newest sample holds the oldest one, which the next write replaces.
    position_ = position_ + 1 >= length_ ? 0 : position_ + 1;
    ++written_;
    if (++counter_ >= messageEvery_) notify = true;
}

void NCircularBuffer::Advance() {
    bool notify = false;
    {
        std::lock_guard lock(Lock());
        AdvanceLocked(notify);
    }
    // Sent after the lock is released: the mutex is not recursive, so an owner that takes a
    // snapshot in its handler would otherwise block on it.
    if (notify) Notify();
}

void NCircularBuffer::Notify() {
    NCircularBuffer* b = this;
    for (int depth = 0; b && depth < kMaxChain; ++depth, b = b->child) {
        if (b->owner) b->owner->BufferNotify();
        b->counter_ = 0;
    }
}

void NCircularBuffer::GetChannelWindow(BufferWindow& window, std::int32_t channel) {
    if (parent) {
        Root().GetChannelWindow(window, channel);
        window.chained = 1;
        return;
    }
    window = {};
    if (!allocated_ || length_ == 0 || channel < 0 || channel >= std::max(channelCount_, 1))
        return;
    // These pointers reach into live storage, so a Reallocate of the root leaves them dangling.
    float* row = storage_.data() + std::int64_t{channel} * length_;
    window.rowStart = row;
    window.rowEnd = row + length_;
    window.current = row + position_;
    const std::int32_t lag = std::clamp(childOffset_, 0, length_);
    // With length 10, position 8 and offset 5 the sum passes the row's end, so lagged becomes
    // place 3.
    window.lagged = lag < length_ - position_ ? window.current + lag
                                              : window.current + lag - length_;
}

std::int64_t NCircularBuffer::RootIndex(std::int32_t index) const {
    const NCircularBuffer* b = this;
    std::int64_t i = index;
    for (int depth = 0; b->parent; ++depth) {
        if (depth >= kMaxChain) return -1;
        const std::int64_t length = b->length_;
        const NCircularBuffer* p = b->parent;
        // Index 0 of a chained buffer is the parent's sample at the offset.
        i = length == 0 ? p->childOffset_ : p->childOffset_ + ((i % length) + length) % length;
        b = p;
    }
    if (!b->allocated_ || b->length_ == 0) return -1;
    const std::int64_t length = b->length_;
    return ((b->position_ + i) % length + length) % length;
}

float* NCircularBuffer::SampleAddress(std::int32_t index, std::int32_t channel) {
    NCircularBuffer& root = Root();
    if (channel < 0 || channel >= root.channelCount_) return nullptr;
    const std::int64_t at = RootIndex(index);
    if (at < 0) return nullptr;
    return root.storage_.data() + at + std::int64_t{root.length_} * channel;
}

void NCircularBuffer::AttachToParent(NCircularBuffer* newParent, std::int32_t offset) {
    // A buffer never reads through itself.
    for (const NCircularBuffer* b = newParent; b; b = b->parent)
        if (b == this) return;
    // Reallocate attaches a child again to the parent it already has; the link is then kept and
    // only the offset and length are refitted.
    if (parent && parent != newParent && parent->child == this) {
        parent->child = nullptr;
        parent->childOffset_ = 0;
    }
    {
        std::lock_guard lock(mutex_);
        decltype(storage_)().swap(storage_);
        allocated_ = false;
    }
    parent = newParent;
    if (!parent) return;
    parent->child = this;
    parent->childOffset_ = std::clamp(offset, 0, parent->length_);
    if (length_ > parent->length_) SetLength(parent->length_);
}

void NCircularBuffer::DetachChain() {
    // Both neighbours forget this buffer, which the destructor relies on to leave no link to a
    // dead object. No storage is made here.
    if (child && child->parent == this) child->parent = nullptr;
    child = nullptr;
    childOffset_ = 0;
    if (parent && parent->child == this) {
        parent->child = nullptr;
        parent->childOffset_ = 0;
    }
    parent = nullptr;
}

void NCircularBuffer::SetOwner(NTemporalProbe* probe) {
    if (!probe && parent) {
        // A chained buffer that loses its probe becomes its own root, so it needs storage of its
        // own.
        DetachChain();
        Reallocate();
    }
    owner = probe;
    if (owner) {
        owner->SetBuffer(this);
        owner->BufferChanged();
    }
}

void NCircularBuffer::WriteChannels(const float* values, std::int32_t first, std::int32_t count) {
    if (!values || parent || count <= 0 || first < 0) return;
    bool notify = false;
    {
        std::lock_guard lock(mutex_);
        // Subtracting count, rather than adding it to first, keeps the test from overflowing.
        if (!allocated_ || length_ == 0 || first > channelCount_ - count) return;
        for (std::int32_t k = 0; k < count; ++k)
            storage_[static_cast<std::size_t>(first + k) * length_ + position_] = values[k];
        // Only the write that reaches the last channel advances. With 4 channels, writing 0-1 and
        // then 2-3 completes one sample; in the opposite order the position would move between the
        // two halves.
        if (first == channelCount_ - count) AdvanceLocked(notify);
    }
    if (notify) Notify();
}

void NCircularBuffer::Record(const float* values, std::int32_t count) {
    if (!values || parent) return;
    bool notify = false;
    {
        std::lock_guard lock(mutex_);
        if (!allocated_ || length_ == 0) return;
        const std::int32_t n = std::min(count, channelCount_);
        for (std::int32_t c = 0; c < n; ++c)
            storage_[static_cast<std::size_t>(c) * length_ + position_] = values[c];
        // A count other than the channel count leaves the position alone, so the next call
        // overwrites this element.
        if (count == channelCount_) AdvanceLocked(notify);
    }
    if (notify) Notify();
}

void NCircularBuffer::TakeSnapshot(BufferSnapshot& out) const {
    const NCircularBuffer& root = Root();
    std::lock_guard lock(root.mutex_);
    const bool readable = root.allocated_ && root.length_ > 0;
    // The length is this buffer's own window, while channels, samples and the written total come
    // from the root. Places not recorded yet read as the zeros Reallocate stored.
    out.length = readable ? length_ : 0;
    out.channels = readable ? root.channelCount_ : 0;
    out.written = root.written_;
    out.samples.assign(static_cast<std::size_t>(out.length) * out.channels, 0.0f);
    if (!readable) return;
    for (std::int32_t k = 0; k < out.length; ++k) {
        const std::int64_t at = RootIndex(k);
        if (at < 0) continue;
        for (std::int32_t c = 0; c < out.channels; ++c)
            out.samples[static_cast<std::size_t>(c) * out.length + k] =
                root.storage_[static_cast<std::size_t>(at) + std::size_t(root.length_) * c];
    }
}

}  // namespace velmora
