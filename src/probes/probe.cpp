/*
 * Carries blocks of access-point values into a circular buffer and keeps the display that reads it
 * in step. A storage owns the buffer, gives it rows x columns channels, and lets one temporal
 * probe at a time stand on it. The probe holds a plain pointer to that buffer and its own
 * visibility and colour per channel, refitted when the buffer reports a new channel count.
 * Notifications raise the probe's generation, which makes the desktop repaint. Loading skips the
 * probe's stored buffer reference, so the storage names its display as the buffer's owner again
 * once loaded.
 */
#include "probes/probe.h"

#include <algorithm>
#include <string>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(NProbe, NAccess, 0);
VELMORA_IMPLEMENT_CLASS(NTemporalProbe, NProbe, 0);
VELMORA_IMPLEMENT_CLASS(NDataStorage, NProbe, 0);

namespace {

// Multiplies in 64 bits, so the product itself cannot overflow: 70000 x 70000 is 4,900,000,000,
// beyond the 32-bit range, and is narrowed only after the multiplication. A negative product
// becomes 0, which leaves no channels.
std::int32_t ProductClamped(std::int32_t a, std::int32_t b) {
    return ClampToInt32(std::max<std::int64_t>(0, std::int64_t{a} * b));
}

}  // namespace

std::string MagicText(const NObject& object) {
    std::string text = "#";
    text += std::to_string(object.magicNumber);
    return text;
}

// ------------------------------------------------------------ NTemporalProbe

void NTemporalProbe::Serialize(Archive& ar) {
    NProbe::Serialize(ar);
    if (ar.IsStoring()) {
        SerializeReference(ar, buffer);
    } else {
        // The buffer is the one offered where this probe stands: relinked after reading.
        ar.ReadU32();
        // Both parts of the stored reference are read and dropped, which leaves the archive at the
        // current channel. The buffer member is not touched here.
        ar.ReadI32();
    }
    ar.Transfer(currentChannel);
    ar.Transfer(gridStyle);
    // When loading, this value is overwritten by the transfer below; when storing, it is the count
    // that tells a later load how many channel entries follow.
    auto n = static_cast<std::int32_t>(channelSettings.size());
    ar.Transfer(n);
    ar.TransferFlag(changeAll);
    if (ar.IsLoading()) {
        if (n < 0) ar.Fail("a negative channel count");
        // A stored channel takes 6 bytes, 2 for the visible flag and 4 for the colour. The check
        // comes before the vector is sized from a count that was read from the file.
        ar.CheckCount(static_cast<std::uint64_t>(n), 6);
        channelSettings.assign(static_cast<std::size_t>(n), {});
        knownChannelCount = n;
        if (gridStyle < 0 || gridStyle > 2) gridStyle = static_cast<std::int32_t>(GridStyle::Lines);
        // The range comes from n because the buffer is not linked yet, so ChannelCount() cannot be
        // relied on. With n = 3 a stored 7 becomes 2; with n = 0 the result is 0.
        currentChannel = std::clamp(currentChannel, 0, std::max(n - 1, 0));
    }
    for (ChannelSetting& s : channelSettings) {
        bool visible = s.visible != 0;
        ar.TransferFlag(visible);
        s.visible = visible ? 1 : 0;
        ar.Transfer(s.colour);
        // Drops the top byte after the transfer, so a loaded 0xFF0000FF is kept as 0x000000FF, in
        // the 0x00BBGGRR form.
        s.colour &= 0x00FFFFFF;
    }
}

void NTemporalProbe::Describe(Description& out) const {
    NProbe::Describe(out);
    out.emplace_back("channels", std::to_string(channelSettings.size()));
    out.emplace_back("grid", std::to_string(gridStyle));
}

bool NTemporalProbe::CanAttachTo(NEngine& engine) {
    return &engine != this && engine.CanAcceptTemporalAccess(*this);
}

void NTemporalProbe::AttachTo(NEngine& engine, std::string_view name, NAccess* access) {
    // A null access means detaching: the engine is told to forget this probe, which for a storage
    // also clears the probe's buffer pointer.
    if (access)
        engine.ConnectTemporalAccess(name, *access);
    else
        engine.ForgetAccess(*this);
}

void NTemporalProbe::ListNamesFrom(NEngine& engine) {
    engine.ListTemporalAccessNames(*this);
}

void NTemporalProbe::ChooseNameByPosition(NEngine&) {
    accessName = accessNames.empty() ? std::string() : accessNames.front();
}

void NTemporalProbe::GetChannelWindow(BufferWindow& window, std::int32_t channel) {
    if (buffer) buffer->GetChannelWindow(window, channel);
}

float* NTemporalProbe::SampleAddress(std::int32_t index, std::int32_t channel) {
    return buffer ? buffer->SampleAddress(index, channel) : nullptr;
}

void NTemporalProbe::AutosetChannels() {
    std::size_t k = 0;
    // Hidden channels use up no colour. With visibility 1, 0, 1 the first channel gets entry 0,
    // the third gets entry 1, and the second keeps the colour it had. After ten visible channels
    // the colours repeat.
    for (ChannelSetting& s : channelSettings)
        if (s.visible) s.colour = kDefaultColours[k++ % kDefaultColours.size()];
    Invalidate();
}

void NTemporalProbe::BufferNotify() {
    // Notifications count only in the phase this probe is set to watch; in the other one neither
    // the generation nor the display moves.
    if (accessDuringTesting != phase) return;
    BumpGeneration();
    Refresh();
}

void NTemporalProbe::BufferChanged() {
    const std::int32_t n = ChannelCount();
    if (n != knownChannelCount) ResizeChannelSettings();
    // A count of 0 is not remembered. When channels come back, the last nonzero count still tells
    // ResizeChannelSettings how many settings to keep.
    if (n != 0) knownChannelCount = n;
    BumpGeneration();
}

void NTemporalProbe::ResizeChannelSettings() {
    if (!buffer) return;
    const std::int32_t n = buffer->RootChannelCount();
    if (n != 0) {
        const auto size = static_cast<std::int32_t>(channelSettings.size());
        // Keeps no more settings than were both known and stored. Going from 3 known channels to 5
        // keeps 0 to 2, gives 3 and 4 the visibility of channel 2, and colours them with entries 3
        // and 4. With no known count, each channel starts visible in its default colour.
        const std::int32_t kept = knownChannelCount == 0 ? 0 : std::min(knownChannelCount, size);
        // New channels take the visibility of the last one kept; the kept keep all.
        const std::int32_t visible = kept > 0 ? channelSettings[kept - 1].visible : 1;
        channelSettings.resize(static_cast<std::size_t>(n));
        for (std::int32_t i = kept; i < n; ++i)
            channelSettings[i] = {visible, kDefaultColours[i % kDefaultColours.size()]};
    }
    SetCurrentChannel(0);
    Invalidate();
}

void NTemporalProbe::SetCurrentChannel(std::int32_t channel) {
    // Stepping past either end stays on the end channel, which is what lets PreviousChannel and
    // NextChannel pass currentChannel - 1 or + 1 unchecked. Without channels the result is 0.
    currentChannel = std::clamp(channel, 0, std::max(ChannelCount() - 1, 0));
    Invalidate();
}

void NTemporalProbe::SetChangeAll(bool all) {
    changeAll = all;
    Invalidate();
}

void NTemporalProbe::SetBuffer(NCircularBuffer* b) {
    buffer = b;
    Invalidate();
}

void NTemporalProbe::SetChannelColour(std::uint32_t colour) {
    ForChosenChannels([&](std::int32_t i) { channelSettings[i].colour = colour & 0x00FFFFFF; });
    Invalidate();
}

void NTemporalProbe::SetGridStyle(std::int32_t style) {
    if (style >= 0 && style <= 2) gridStyle = style;
    Invalidate();
}

void NTemporalProbe::ToggleChannelVisible() {
    ForChosenChannels([&](std::int32_t i) {
        channelSettings[i].visible = channelSettings[i].visible ? 0 : 1;
    });
    Invalidate();
}

void NTemporalProbe::TakeSnapshot(BufferSnapshot& out) const {
    if (buffer) {
        buffer->TakeSnapshot(out);
        return;
    }
    // The caller may reuse one snapshot, as the scope window does between paints, so what it held
    // before must be emptied.
    out.length = out.channels = 0;
    out.samples.clear();
}

// -------------------------------------------------------------- NDataStorage

NDataStorage::NDataStorage() : buffer_(std::make_unique<NCircularBuffer>()) {
    buffer_->component = this;
    AddAction(kAttachAction, "Data Storage");
}

NDataStorage::~NDataStorage() = default;

void NDataStorage::Serialize(Archive& ar) {
    NProbe::Serialize(ar);
    SerializeReferenceList(ar, transmitters);
    SerializeReference(ar, attachedDisplay);
    if (ar.IsStoring()) {
        ar.WriteObject(buffer_.get());
        return;
    }
    buffer_ = ar.ReadObject<NCircularBuffer>(false);
    // The object just read replaces the buffer made in the constructor, so the back pointer set
    // there has to be set again.
    buffer_->component = this;
}

NObject* NDataStorage::OnCreate() {
    NProbe::OnCreate();
    buffer_->Reallocate();
    RecomputeChannels();
    return this;
}

NObject* NDataStorage::Destroy() {
    transmitters.clear();
    NObject* result = NProbe::Destroy();
    buffer_->DetachChain();
    return result;
}

void NDataStorage::OfferIdentities(IdentityIndex& index) {
    NProbe::OfferIdentities(index);
    buffer_->OfferIdentities(index);
}

void NDataStorage::ResolveReferences(const IdentityIndex& index) {
    buffer_->ResolveReferences(index);
    NProbe::ResolveReferences(index);
}

void NDataStorage::RepairReferences() {
    NProbe::RepairReferences();
    // Only a temporal probe standing on this storage at "Buffered Activity" is its display.
    if (attachedDisplay && (attachedDisplay->Parent() != this ||
                            attachedDisplay->accessName != kBufferedActivity))
        attachedDisplay = nullptr;
    // No transmitter class exists in this program: nothing can be attached.
    transmitters.clear();
}

void NDataStorage::ReloadIcon() {
    NProbe::ReloadIcon();
    buffer_->ResetAfterLoad();
}

void NDataStorage::OnLoaded() {
    NProbe::OnLoaded();
    if (attachedDisplay) buffer_->SetOwner(attachedDisplay);
}

void NDataStorage::Reset() {
    NProbe::Reset();
    buffer_->SetMessageEvery(buffer_->MessageEvery());
}

void NDataStorage::EndRun() {
    NProbe::EndRun();
    // The last samples of a run are shown even when no notification fell due.
    NCircularBuffer* b = buffer_.get();
    // The depth limit ends the walk even if the child links were to form a loop.
    for (int depth = 0; b && depth < NCircularBuffer::kMaxChain; ++depth, b = b->child)
        if (b->owner) b->owner->BumpGeneration();
}

void NDataStorage::PerformAction(std::string_view action, NObject* argument) {
    NProbe::PerformAction(action, argument);
    if (action != kAttachAction || !argument) return;
    // The same action attaches and detaches: a transmitter already listed, compared by address, is
    // removed, and a new one goes to the front.
    if (auto it = std::find(transmitters.begin(), transmitters.end(), argument);
        it != transmitters.end())
        transmitters.erase(it);
    else
        transmitters.insert(transmitters.begin(), argument);
    RecomputeChannels();
}

void NDataStorage::Describe(Description& out) const {
    NProbe::Describe(out);
    std::string shape = std::to_string(buffer_->Length());
    shape += " x ";
    shape += std::to_string(buffer_->ChannelCount());
    out.emplace_back("buffer", shape);
    if (attachedDisplay)
        out.emplace_back("display", MagicText(*attachedDisplay));
}

bool NDataStorage::CanAcceptTemporalAccess(NObject& probe) {
    return !attachedDisplay && &probe != this;
}

void NDataStorage::ListTemporalAccessNames(NObject& probe) {
    if (attachedDisplay) return;
    if (auto* access = DynamicCast<NAccess>(&probe)) access->AddName(kBufferedActivity);
}

void NDataStorage::ConnectTemporalAccess(std::string_view name, NObject& probe) {
    auto* display = DynamicCast<NTemporalProbe>(&probe);
    // Connecting the display that is already attached is accepted and refreshes its place and
    // size; a second display is turned away without a message.
    if (name != kBufferedActivity || !display || (attachedDisplay && attachedDisplay != display))
        return;
    attachedDisplay = display;
    buffer_->SetOwner(display);
    display->PlaceAt(0, GetSize().height, 0.0f, 0.0f);  // on top of this icon
    // For the display, rows are samples and columns are channels: a buffer of 100 samples and 4
    // channels makes it 100 x 4.
    display->SetRows(buffer_->Length()).SetCols(buffer_->RootChannelCount());
}

void NDataStorage::ForgetAccess(NAccess& access) {
    if (&access == attachedDisplay) {
        // The display's pointer is cleared before the storage lets go of it; otherwise the display
        // would go on reading a buffer whose owner no longer knows it.
        attachedDisplay->SetBuffer(nullptr);
        buffer_->SetOwner(nullptr);
        attachedDisplay = nullptr;
    }
    NProbe::ForgetAccess(access);
}

void NDataStorage::OnDataPointer(const float* block) {
    if (!block || buffer_->Length() == 0) return;
    // The block must hold rows x columns values. RecomputeChannels sets the channel count from the
    // same product, so the two agree as long as size changes go through SetRows and SetCols.
    buffer_->Record(block, ProductClamped(rows, columns));
}

NAccess& NDataStorage::SetRows(std::int32_t n) {
    if (n == rows) return *this;
    NProbe::SetRows(n);
    RecomputeChannels();
    return *this;
}

NAccess& NDataStorage::SetCols(std::int32_t n) {
    if (n == columns) return *this;
    NProbe::SetCols(n);
    RecomputeChannels();
    return *this;
}

void NDataStorage::SetBufferLength(std::int32_t n) {
    buffer_->SetLength(n);
    // Reads the length back from the buffer instead of using n, so the display follows the length
    // the buffer actually took.
    if (attachedDisplay) attachedDisplay->SetRows(buffer_->Length());
    Invalidate();
}

void NDataStorage::SetMessageEvery(std::int32_t n) {
    buffer_->SetMessageEvery(n);
}

void NDataStorage::WriteChannels(const float* values, std::int32_t first, std::int32_t count) {
    buffer_->WriteChannels(values, first, count);
}

void NDataStorage::RecomputeChannels() {
    const std::int32_t total = ProductClamped(rows, columns);
    buffer_->SetChannelCount(total);
    if (attachedDisplay) attachedDisplay->SetCols(buffer_->RootChannelCount());
}

}  // namespace velmora
