/*
 * Links kernels into a graph and passes samples through it. An axon owns a ring of frames; a
 * synapse owns none, but reads its input axon's ring at its own position and adds into the output
 * axon's current frame. Firing an axon counts arrivals, and the last one computes the frame, fires
 * the outputs and moves the ring on. When an axon's buffer is replaced, its synapses are told at
 * once, so that they realign their reading and resize their weights. Access points hear of a block
 * whenever it may have moved.
 */
#include "kernels/kernel.h"

#include <algorithm>
#include <cmath>

#include "kernels/random.h"

namespace velmora {

namespace {
bool Contains(const std::vector<NKernel*>& list, const NKernel* k) {
    return std::find(list.begin(), list.end(), k) != list.end();
}
}  // namespace

// ---------------------------------------------------------------- NKernel

NKernel::~NKernel() {
    // Nobody may keep a pointer to a kernel that is gone.
    unlinkAll();
    if (leader_) leader_->follower_ = nullptr;
    if (follower_) {
        follower_->leader_ = nullptr;
        follower_->leaderChanged();
    }
}

void NKernel::setFollower(NKernel* follower) {
    if (follower == follower_) return;
    if (follower_) follower_->leader_ = nullptr;
    if (follower) {
        // A follower has one leader at a time, so its former leader must let go first. Both
        // pointers are in place before leaderChanged runs.
        if (follower->leader_) follower->leader_->follower_ = nullptr;
        follower->leader_ = this;
    }
    follower_ = follower;
    if (follower_) follower_->leaderChanged();
}

void NKernel::weightsUpdated() {
    ++weightsVersion_;
    hand(weightsAccess_, parameters_.empty() ? nullptr : parameters_.data());
}

void NKernel::unlinkAll() {
    while (!inputs_.empty()) Unlink(*inputs_.back(), *this);
    while (!outputs_.empty()) Unlink(*this, *outputs_.back());
}

bool NKernel::canLink(const NKernel& sender, const NKernel& receiver) {
    if (&sender == &receiver) return false;
    // Linking a linked pair again succeeds and changes nothing. This comes before the other tests
    // because a synapse that already has this axon would refuse it.
    if (Contains(sender.outputs_, &receiver)) return true;
    return sender.hasRoomForOutput() && sender.acceptsOutput(receiver) &&
           receiver.acceptsInput(sender);
}

bool NKernel::Link(NKernel& sender, NKernel& receiver) {
    if (!canLink(sender, receiver)) return false;
    if (Contains(sender.outputs_, &receiver)) return true;
    // Both lists are complete before the hooks run: inputLinked can make the axon reallocate, and
    // that walks its list of outputs.
    sender.outputs_.push_back(&receiver);
    receiver.inputs_.push_back(&sender);
    sender.outputLinked(receiver);
    receiver.inputLinked(sender);
    return true;
}

void NKernel::Unlink(NKernel& sender, NKernel& receiver) {
    if (!Contains(sender.outputs_, &receiver)) return;
    std::erase(sender.outputs_, &receiver);
    std::erase(receiver.inputs_, &sender);
    sender.outputUnlinked(receiver);
    receiver.inputUnlinked(sender);
}

void NKernel::sanitizeParameters() {
    settle();
    for (float& p : parameters_)
        if (!std::isfinite(p)) p = 0.0f;
    notifyWeights();
}

void NKernel::reset() {
    clearState();
    notifyActivity();
}

bool NKernel::setParameterCount(std::int64_t n) {
    if (n < 0 || n > kMaxFloats) return false;
    settle();
    // An equal count keeps the values, so a synapse whose delay changes does not lose its weights.
    // A different count discards them and draws new ones.
    if (n == parameterCount()) return true;
    // A fresh block: the access point is told where it went.
    if (!AllocateZeroed(parameters_, n)) return false;
    randomize();
    notifyWeights();
    tellFollower();
    return true;
}

void NKernel::jog() {
    settle();
    UniformGenerator& u = ProcessGenerator();
    for (float& p : parameters_)
        p = static_cast<float>(double{p} + double{u.NextUniform()} * double{randomRange});
    notifyWeights();
}

void NKernel::randomize() {
    settle();
    UniformGenerator& u = ProcessGenerator();
    for (float& p : parameters_)
        p = static_cast<float>(double{u.NextUniform()} * double{randomRange});
    notifyWeights();
}

void NKernel::setParameters(std::span<const float> values) {
    settle();
    // The block keeps its size: three values given to five parameters leave the last two as they
    // were, and surplus values are ignored.
    std::copy_n(values.begin(), std::min(values.size(), parameters_.size()), parameters_.begin());
    // Unlike weightsUpdated, this counts the change without handing a frame to the access point.
    ++weightsVersion_;
}

void NKernel::setActivityAccess(NFrameSink* access) {
    activityAccess_ = access;
    notifyActivity();
}

void NKernel::setWeightsAccess(NFrameSink* access) {
    // A new reader may look at the block as soon as it is described.
    settle();
    weightsAccess_ = access;
    notifyWeights();
}

void NKernel::reportNonFinite() {
    if (onNonFinite) onNonFinite();
}

void NKernel::hand(NFrameSink* access, const float* frame) {
    if (access && access->WantsFrames()) access->TakeFrame(frame);
}

void NKernel::describe(NFrameSink* access, const float* block, std::int32_t rows,
                       std::int32_t cols) {
    if (access) access->DescribeBlock(block, rows, cols);
}

// ------------------------------------------------------------ NAxonKernel

NAxonKernel::NAxonKernel() {
    // A depth of 1 means two frames, as the buffer holds one more than the depth.
    depth_ = 1;
}

NAxonKernel::~NAxonKernel() {
    // The link hooks are virtual and would no longer reach this class from the base destructor, so
    // the links are undone while the axon is still whole.
    unlinkAll();
}

bool NAxonKernel::reallocate(std::int64_t frameSize, std::int64_t depth) {
    if (frameSize < 0 || depth < 0 || depth >= kMaxFloats) return false;
    if (frameSize * (depth + 1) > kMaxFloats) return false;
    // Frames lie end to end: size 4 and depth 2 take 12 floats in 3 frames. The sizes and
    // positions below change only once the memory is there, and the old contents are not carried
    // over.
    if (!AllocateZeroed(buffer_, frameSize * (depth + 1))) return false;
    frameSize_ = static_cast<std::int32_t>(frameSize);
    depth_ = static_cast<std::int32_t>(depth);
    frames_ = frameSize > 0 ? depth_ + 1 : 0;
    current_ = 0;
    // A position saved in the old ring means nothing in the new one.
    saved_ = -1;
    notifyActivity();
    tellFollower();
    // Every kernel that shares this buffer, or writes into it, follows.
    for (NKernel* k : linkedOutputs()) {
        auto* s = dynamic_cast<NSynapseKernel*>(k);
        if (s && s->input_ == this) s->share();
    }
    for (NKernel* k : linkedInputs()) {
        auto* s = dynamic_cast<NSynapseKernel*>(k);
        if (s && s->output_ == this) s->followOutput();
    }
    return true;
}

bool NAxonKernel::allocateFrames() {
    return reallocate(std::max(inputCount_, peCount_), depth_);
}

// Tries size n on the synapses without changing them. The side this axon is on counts as n, both
// sides if the synapse leads back to it, and an unlinked side counts as 0.
const NSynapseKernel* NAxonKernel::synapseTooLargeAt(std::int64_t n) const {
    for (const std::vector<NKernel*>* list : {&linkedInputs(), &linkedOutputs()})
        for (const NKernel* k : *list) {
            const auto* s = dynamic_cast<const NSynapseKernel*>(k);
            if (!s) continue;
            const bool reads = s->input_ == this, writes = s->output_ == this;
            const std::int64_t outputs = writes ? n : (s->output_ ? s->inputCount_ : 0);
            const std::int64_t inputs = reads ? n : (s->input_ ? s->peCount_ : 0);
            if ((reads || writes) && s->weightCountFor(outputs, inputs) > kMaxFloats) return s;
        }
    return nullptr;
}

bool NAxonKernel::setSize(std::int64_t n) {
    if (n == 0) return true;
    if (n < 0 || n * (std::int64_t{depth_} + 1) > kMaxFloats) return false;
    // A synapse that could not hold its weights would be left with none.
    if (synapseTooLargeAt(n)) return false;
    const std::int32_t oldInputs = inputCount_, oldPes = peCount_;
    // Set before the allocation because reallocate passes these counts on to the synapses; a
    // refusal comes before anyone is told, so putting them back is enough.
    inputCount_ = peCount_ = static_cast<std::int32_t>(n);
    if (allocateFrames()) return true;
    inputCount_ = oldInputs;
    peCount_ = oldPes;
    return false;
}

void NAxonKernel::refreshSize() {
    setSize(peCount_ > 0 ? std::int64_t{peCount_} : std::int64_t{rows_} * cols_);
}

bool NAxonKernel::setDepth(std::int64_t d) {
    if (d < 0 || d >= kMaxFloats) return false;
    // Delayed readers keep the frames they read.
    for (NKernel* k : linkedOutputs()) {
        auto* s = dynamic_cast<NSynapseKernel*>(k);
        // A reader's delay sets the least depth: asking for 1 with a reader of delay 3 gives 4,
        // hence 5 frames.
        if (s && s->input_ == this) d = std::max<std::int64_t>(d, std::int64_t{s->delay()} + 1);
    }
    return reallocate(frameSize_, d);
}

bool NAxonKernel::requireDepth(std::int64_t d) {
    return d <= depth_ || reallocate(frameSize_, d);
}

bool NAxonKernel::setRows(std::int64_t n) {
    return setShape(n, cols_);
}

bool NAxonKernel::setCols(std::int64_t n) {
    return setShape(rows_, n);
}

bool NAxonKernel::setShape(std::int64_t r, std::int64_t c) {
    r = std::max<std::int64_t>(r, 1);
    c = std::max<std::int64_t>(c, 1);
    if (r > kMaxFloats || c > kMaxFloats || r * c > kMaxFloats) return false;
    const std::int32_t oldRows = rows_, oldCols = cols_;
    // The new shape has to stand before setSize, which describes the frame through it. Going from
    // 2 by 3 to 2 by 4 with the old shape still set would show 8 values as one column.
    rows_ = static_cast<std::int32_t>(r);
    cols_ = static_cast<std::int32_t>(c);
    if (setSize(r * c)) return true;
    rows_ = oldRows;
    cols_ = oldCols;
    return false;
}

void NAxonKernel::setPreActivityAccess(NFrameSink* access) {
    preActivityAccess_ = access;
    notifyActivity();
}

void NAxonKernel::reset() {
    std::fill(buffer_.begin(), buffer_.end(), 0.0f);
    arrivals_ = 0;
    NKernel::reset();
}

void NAxonKernel::saveFrame() {
    saved_ = current_;
}

void NAxonKernel::restoreFrame() {
    if (saved_ >= 0 && saved_ < frames_) current_ = saved_;
    saved_ = -1;
}

void NAxonKernel::stepBack() {
    if (frames_ > 0) current_ = current_ == 0 ? frames_ - 1 : current_ - 1;
}

bool NAxonKernel::framesRead() const {
    const auto read = [](const NFrameSink* access) { return access && access->WantsFrames(); };
    return !linkedOutputs().empty() || parameterCount() > 0 || read(activityAccess_) ||
           read(preActivityAccess_);
}

void NAxonKernel::fire() {
    // With a fan-in of 3 the first two calls only count, and the third does the work.
    if (++arrivals_ < fanIn()) return;
    arrivals_ = 0;
    float* f = frame(0);
    hand(preActivityAccess_, f);
    compute();
    hand(activityAccess_, f);
    if (dataFlowOn_) {
        for (std::int32_t i = outputCount_ - 1; i >= 0; --i) {
            NKernel* k = outputList_[static_cast<std::size_t>(i)];
            downstream_ = k;
            // A cabled axon needs this frame added before its own arrival is counted. A synapse
            // fetches its input itself when fired.
            if (k->isAxon()) deliver();
            k->fire();
        }
        downstream_ = nullptr;
    }
    // Comes after the outputs have fired, because an undelayed synapse reads at current_ and would
    // otherwise find the cleared frame of the next sample.
    advance();
}

void NAxonKernel::advance() {
    if (frames_ == 0) return;
    if (!std::isfinite(frame(0)[0])) reportNonFinite();
    if (++current_ == frames_) current_ = 0;
    // Senders add into the frame, so the oldest one is cleared before it takes the next sample.
    std::fill_n(frame(0), frameSize_, 0.0f);
}

void NAxonKernel::deliver() {
    auto* k = static_cast<NAxonKernel*>(downstream_);
    const float* src = frame(0);
    float* dst = k ? k->frame(0) : nullptr;
    if (!src || !dst) return;
    // Sizes may have changed since the cable was made: never past either frame.
    const std::int32_t n = std::min(peCount_, k->frameSize_);
    for (std::int32_t i = 0; i < n; ++i) dst[i] += src[i];
}

void NAxonKernel::notifyActivity() {
    const float* f = frame(0);
    // A size set directly, not through rows and cols, is shown as one column.
    const bool grid = std::int64_t{rows_} * cols_ == peCount_;
    const std::int32_t r = f ? (grid ? rows_ : peCount_) : 0;
    const std::int32_t c = f ? (grid ? cols_ : 1) : 0;
    describe(activityAccess_, f, r, c);
    describe(preActivityAccess_, f, r, c);
}

void NAxonKernel::notifyWeights() {
    describe(weightsAccess_, parameters_.empty() ? nullptr : parameters_.data(), parameterCount(),
             1);
}

bool NAxonKernel::acceptsOutput(const NKernel& receiver) const {
    // A synapse reads only from an axon, and one axon at a time.
    return receiver.isAxon() || !static_cast<const NSynapseKernel&>(receiver).inputAxon();
}

// Keeps a flat list for fire, free of delayed synapses, so that no casts or delay tests are needed
// per sample. It has to be rebuilt after a link, an unlink or a change between delayed and
// undelayed.
void NAxonKernel::rebuildOutputList() {
    outputCount_ = 0;
    for (NKernel* k : linkedOutputs()) {
        auto* s = dynamic_cast<NSynapseKernel*>(k);
        if (s && s->delay() != 0) continue;
        if (static_cast<std::size_t>(outputCount_) < kMaxOutputs)
            outputList_[static_cast<std::size_t>(outputCount_++)] = k;
    }
    std::fill(outputList_.begin() + outputCount_, outputList_.end(), nullptr);
}

void NAxonKernel::outputLinked(NKernel&) {
    rebuildOutputList();
}

void NAxonKernel::outputUnlinked(NKernel&) {
    rebuildOutputList();
}

// ---------------------------------------------------------- NSynapseKernel

NSynapseKernel::~NSynapseKernel() {
    unlinkAll();
}

// Null stands for nothing to read: no input axon, an empty frame or a position outside the ring.
// Callers test for it.
float* NSynapseKernel::currentFrame() const {
    if (!input_ || frameSize_ <= 0 || read_ < 0 || read_ >= input_->frames_) return nullptr;
    return const_cast<float*>(input_->buffer_.data()) + std::int64_t{read_} * frameSize_;
}

void NSynapseKernel::alignReadPosition() {
    const std::int32_t frames = input_ ? input_->frames_ : 0;
    // Stands depth_ frames behind the axon. The remainder can be negative in C++, hence the second
    // one: 5 frames, current 1 and delay 3 give -2, then 3.
    read_ = frames > 0 ? ((input_->current_ - depth_ % frames) % frames + frames) % frames : 0;
    savedRead_ = -1;
}

bool NSynapseKernel::weightsFitInput(const NKernel& axon) const {
    return weightCountFor(output_ ? inputCount_ : 0, axon.peCount()) <= kMaxFloats;
}

bool NSynapseKernel::weightsFitOutput(const NKernel& axon) const {
    return weightCountFor(axon.inputCount(), input_ ? peCount_ : 0) <= kMaxFloats;
}

bool NSynapseKernel::acceptsInput(const NKernel& sender) const {
    // The axon must be able to keep the frames this synapse reads.
    const std::int64_t depth = std::max<std::int64_t>(sender.depth(), std::int64_t{depth_} + 1);
    // Counts the frames the axon would have after the link: delay 3 on an axon of depth 1 and
    // frame size 10 means depth 4, so 5 frames and 50 floats.
    return sender.isAxon() && !input_ && (depth + 1) * sender.frameSize() <= kMaxFloats &&
           weightsFitInput(sender);
}

bool NSynapseKernel::acceptsOutput(const NKernel& receiver) const {
    return receiver.isAxon() && !output_ && weightsFitOutput(receiver);
}

void NSynapseKernel::inputLinked(NKernel& sender) {
    input_ = static_cast<NAxonKernel*>(&sender);
    // May reallocate, which calls share by way of input_; the call below covers an axon that was
    // deep enough already.
    input_->requireDepth(std::int64_t{depth_} + 1);
    share();
}

void NSynapseKernel::inputUnlinked(NKernel&) {
    input_ = nullptr;
    peCount_ = 0;
    frameSize_ = 0;
    read_ = 0;
    savedRead_ = -1;
    notifyActivity();
    endsChanged();
    setParameterCount(0);
}

void NSynapseKernel::outputLinked(NKernel& receiver) {
    output_ = static_cast<NAxonKernel*>(&receiver);
    followOutput();
}

void NSynapseKernel::outputUnlinked(NKernel&) {
    output_ = nullptr;
    inputCount_ = 0;
    endsChanged();
    // The weights go with the link, so linking again starts from newly drawn ones.
    setParameterCount(0);
}

void NSynapseKernel::share() {
    peCount_ = input_->peCount_;
    frameSize_ = input_->frameSize_;
    alignReadPosition();
    notifyActivity();
    endsChanged();
    deliver();
}

void NSynapseKernel::followOutput() {
    inputCount_ = output_->inputCount_;
    endsChanged();
    deliver();
}

// Moves no data, unlike the axon's method of this name: it fits the weight count to the two axons
// once both are linked.
void NSynapseKernel::deliver() {
    if (!input_ || !output_) return;
    // Too many weights for one vector: none, and compute does nothing.
    if (!setParameterCount(weightCount())) setParameterCount(0);
}

void NSynapseKernel::compute() {
    if (!input_ || !output_) return;
    const float* x = currentFrame();
    float* a = output_->currentFrame();
    if (!x || !a) return;
    // The two axons may differ in size: never past either frame.
    const std::int32_t n = std::min(inputCount_, peCount_);
    for (std::int32_t i = 0; i < n; ++i) a[i] += x[i];
}

// The argument is ignored, since a synapse takes its size from its axons.
bool NSynapseKernel::setSize(std::int64_t) {
    if (output_) followOutput();
    return true;
}

void NSynapseKernel::refreshSize() {
    setSize(0);
}

bool NSynapseKernel::setDepth(std::int64_t d) {
    // One less than the axon's own limit, because the axon is asked for d + 1.
    if (d < 0 || d >= kMaxFloats - 1) return false;
    if (input_ && !input_->requireDepth(d + 1)) return false;
    const bool wasDelayed = depth_ != 0;
    // Set only once the axon has the frames, so a refusal leaves the old delay working. share then
    // realigns the position to the new delay.
    depth_ = static_cast<std::int32_t>(d);
    if (input_) {
        share();
        // A delayed synapse is fired as an entry point, not by its input axon.
        if (wasDelayed != (depth_ != 0)) input_->rebuildOutputList();
    }
    tellFollower();
    return true;
}

void NSynapseKernel::reset() {
    // The frames belong to the input axon, which clears them itself; a run
    // stopped part-way through a sample may have left this reader out of step.
    alignReadPosition();
    NKernel::reset();
}

void NSynapseKernel::saveFrame() {
    savedRead_ = read_;
}

void NSynapseKernel::restoreFrame() {
    if (savedRead_ >= 0 && input_ && savedRead_ < input_->frames_) read_ = savedRead_;
    savedRead_ = -1;
}

void NSynapseKernel::stepBack() {
    if (!input_ || input_->frames_ <= 0) return;
    const std::int32_t frames = input_->frames_;
    // Within the frames, without a division (every sample of a backward pass).
    read_ = read_ > 0 && read_ < frames ? read_ - 1 : (read_ + frames - 1) % frames;
}

void NSynapseKernel::fire() {
    // Undelayed, it is fired by its axon and reads the frame just computed,
    // even when data flow was off for a while and it missed some samples.
    if (depth_ == 0 && input_) read_ = input_->current_;
    hand(activityAccess_, currentFrame());
    compute();
    advance();
    // Counts as one arrival at the output axon, which may compute at once, so this synapse's part
    // must be in its frame by now.
    if (output_) output_->fire();
}

void NSynapseKernel::advance() {
    const float* f = currentFrame();
    if (f && !std::isfinite(f[0])) reportNonFinite();
    if (!input_ || input_->frames_ <= 0) return;
    const std::int32_t frames = input_->frames_;
    // Moves one frame per sample as the axon does, which keeps the distance between them; with 5
    // frames, 4 is followed by 0.
    read_ = read_ >= 0 && read_ + 1 < frames ? read_ + 1 : (read_ + 1) % frames;
}

void NSynapseKernel::notifyActivity() {
    const float* f = currentFrame();
    describe(activityAccess_, f, f ? peCount_ : 0, f ? 1 : 0);
}

void NSynapseKernel::notifyWeights() {
    const bool sized = !parameters_.empty();
    // Shown as a matrix with a row per value of the output axon and a column per value of the
    // input axon: 3 outputs and 4 inputs make 3 by 4.
    describe(weightsAccess_, sized ? parameters_.data() : nullptr, sized ? inputCount_ : 0,
             sized ? peCount_ : 0);
}

}  // namespace velmora
