/*
 * Takes sample generation and mixing off the calling thread. Push, Skip, Owe, Tell and MixTo
 * record work in batch_, which Submit queues once it is heavy enough. Each part thread runs its
 * share of the generators over every batch, the last to finish adds the shares up, and the tail
 * thread replays the recorded operations in order. The mutex guards the queue, the spare batches
 * and the progress marks, but batch_ is filled without it, so the recording calls, Start and Stop
 * belong on one thread.
 */
#include "pc/chips/audio/capture_pipeline.h"

#include <algorithm>

#include "pc/chips/audio/mix_state.h"

namespace pc::audio::detail {
namespace {

// A batch is handed on once it holds about this many samples; a few of them in flight keep every thread
// busy and the memory small.
constexpr size_t kBatchSamples = 1 << 16;
constexpr size_t kInFlight = 8;
constexpr size_t kMostOwed = size_t(1) << 30;  // in one word of a generator's log

struct Op {
  enum Kind : uint8_t { kPush, kSkip, kOwe, kMixTo } kind;
  StreamId stream;
  uint64_t value;  // a count of samples, or the host sample to mix up to
  size_t at;       // kPush: where its samples start in Batch::data; kOwe: the generator's number
};

// The log mixes commands with counts of samples owed, told apart by the kOwed bit. Here owed is
// the batch's total and taken is how far Apply has read.
struct Generated {
  std::vector<uint32_t> log;
  size_t owed = 0;
  std::vector<std::vector<int32_t>> sums;  // of each part
  std::vector<int16_t> samples;            // the parts added up, clamped
  size_t taken = 0;
};

}  // namespace

struct Batch {
  std::vector<Op> ops;
  std::vector<int16_t> data;
  std::vector<Generated> generated;
  size_t weight = 0;
  int parts_left = 0;
  bool added_up = false;
};

namespace {

// Clamping waits until the parts are summed in 32 bits: 30000 + 10000 - 9000 gives 31000, where
// clamping after each step would give 23767.
void AddUp(Generated& g) {
  g.samples.resize(g.owed);
  if (g.sums.empty()) return;
  std::vector<int32_t>& first = g.sums[0];
  for (size_t p = 1; p < g.sums.size(); ++p) {
    const int32_t* part = g.sums[p].data();
    for (size_t i = 0; i < g.owed; ++i) first[i] += part[i];
  }
  for (size_t i = 0; i < g.owed; ++i) g.samples[i] = int16_t(std::clamp(first[i], -32768, 32767));
}

void Apply(Batch& b) {
  for (const Op& op : b.ops) {
    switch (op.kind) {
      case Op::kPush: PushSamples(op.stream, b.data.data() + op.at, size_t(op.value)); break;
      case Op::kSkip: SkipSamples(op.stream, size_t(op.value)); break;
      case Op::kOwe: {
        Generated& g = b.generated[op.at];
        // Successive debts read on from each other: after one of 100 samples, the next starts at
        // samples[100].
        PushSamples(op.stream, g.samples.data() + g.taken, size_t(op.value));
        g.taken += size_t(op.value);
        break;
      }
      case Op::kMixTo: MixTo(op.value); break;
    }
  }
}

}  // namespace

CapturePipeline::CapturePipeline() = default;
CapturePipeline::~CapturePipeline() { Stop(); }

// A batch done with comes back with its room kept: a capture's batches are much alike.
std::shared_ptr<Batch> CapturePipeline::NewBatch() {
  std::shared_ptr<Batch> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!spare_.empty()) {
      batch = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  if (!batch) batch = std::make_shared<Batch>();
  batch->ops.clear();
  batch->data.clear();
  batch->weight = 0;
  batch->generated.resize(generators_.size());
  for (size_t g = 0; g < generators_.size(); ++g) {
    Generated& work = batch->generated[g];
    work.log.clear();
    work.owed = work.taken = 0;
    work.sums.resize(size_t(parts_[g]));
  }
  return batch;
}

bool CapturePipeline::Start(const std::vector<std::pair<StreamId, Generator*>>& generators, int parts) {
  generators_ = generators;
  parts_.clear();
  part_threads_ = 0;
  for (auto& [stream, generator] : generators_) {
    parts_.push_back(generator->Split(std::max(1, parts)));
    part_threads_ = std::max(part_threads_, parts_.back());
  }
  // Stop returns at once without a batch_, so this must come before the threads for the failure
  // path below to join those already started.
  batch_ = NewBatch();
  first_queued_ = 0;
  stopping_ = false;
  try {
    for (int p = 0; p < part_threads_; ++p) threads_.emplace_back([this, p] { RunPart(p); });
    threads_.emplace_back([this] { RunTail(); });
  } catch (const std::system_error&) {  // no threads to be had: everything stays where it was
    Stop();
    return false;
  }
  return true;
}

void CapturePipeline::Stop() {
  if (!batch_) return;
  if (!threads_.empty()) {
    Submit();
    std::unique_lock<std::mutex> lock(mutex_);
    // A batch leaves the queue after it has been mixed, so an empty queue means that no recorded
    // work is pending.
    room_.wait(lock, [&] { return queue_.empty(); });
    stopping_ = true;
  }
  work_.notify_all();
  done_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  batch_.reset();
  spare_.clear();
  // Join follows the end of the threads, when no Run can still be using the generator.
  for (auto& [stream, generator] : generators_) generator->Join();
  generators_.clear();
}

void CapturePipeline::Submit() {
  if (batch_->ops.empty()) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Holds the caller back while eight batches are queued, which bounds the memory when the
    // threads fall behind.
    room_.wait(lock, [&] { return queue_.size() < kInFlight; });
    batch_->parts_left = part_threads_;
    batch_->added_up = part_threads_ == 0;
    queue_.push_back(std::move(batch_));
  }
  work_.notify_all();
  batch_ = NewBatch();
}

void CapturePipeline::RunPart(int part) {
  // Here next numbers batches from Start on, and first_queued_ is the number of the queue's front.
  // With first_queued_ 5, batch 7 is at index 2. The front can't pass next, as a batch stays
  // queued until every part has counted itself off.
  for (uint64_t next = 0;; ++next) {
    std::shared_ptr<Batch> b;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return stopping_ || next < first_queued_ + queue_.size(); });
      if (next >= first_queued_ + queue_.size()) return;
      b = queue_[size_t(next - first_queued_)];
    }
    for (size_t g = 0; g < generators_.size(); ++g) {
      if (part >= parts_[g]) continue;
      Generated& work = b->generated[g];
      // Each part writes to a vector of its own, so Run needs no lock.
      work.sums[size_t(part)].resize(work.owed);
      generators_[g].second->Run(part, work.log.data(), work.log.size(), work.sums[size_t(part)].data());
    }
    bool last;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      last = --b->parts_left == 0;
    }
    if (!last) continue;
    // The last part done adds them up, so the last thread only mixes.
    for (Generated& work : b->generated) AddUp(work);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      b->added_up = true;
    }
    done_.notify_one();
  }
}

void CapturePipeline::RunTail() {
  for (;;) {
    std::shared_ptr<Batch> b;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, [&] { return (!queue_.empty() && queue_.front()->added_up) || (stopping_ && queue_.empty()); });
      if (queue_.empty()) return;
      b = queue_.front();
    }
    // The batch stays at the front while it is applied, and the lock is free meanwhile so that the
    // caller can queue more.
    Apply(*b);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.pop_front();
      ++first_queued_;
      b->added_up = false;
      spare_.push_back(std::move(b));
    }
    room_.notify_one();
  }
}

void CapturePipeline::Push(StreamId stream, const int16_t* samples, size_t count) {
  // Keeps an offset, not a pointer, because data may move as it grows. The samples are copied, so
  // the caller's buffer is free again on return.
  batch_->ops.push_back({Op::kPush, stream, count, batch_->data.size()});
  batch_->data.insert(batch_->data.end(), samples, samples + count);
  batch_->weight += count;
}

void CapturePipeline::Skip(StreamId stream, size_t count) { batch_->ops.push_back({Op::kSkip, stream, count, 0}); }

void CapturePipeline::Owe(StreamId stream, size_t count) {
  for (size_t g = 0; g < generators_.size(); ++g) {
    if (generators_[g].first != stream) continue;
    Generated& work = batch_->generated[g];
    // A debt over kMostOwed takes several log words, 2^30 + 5 becoming 2^30 and 5, but stays one
    // operation.
    for (size_t left = count; left > 0;) {
      size_t words = std::min(left, kMostOwed);
      work.log.push_back(kOwed | uint32_t(words));
      left -= words;
    }
    work.owed += count;
    batch_->ops.push_back({Op::kOwe, stream, count, g});
    batch_->weight += count;
    return;
  }
}

void CapturePipeline::Tell(StreamId stream, uint32_t command) {
  for (size_t g = 0; g < generators_.size(); ++g) {
    // Clearing the kOwed bit keeps a command from being read as a count. Its place in the log sets
    // which owed samples come before it.
    if (generators_[g].first == stream) batch_->generated[g].log.push_back(command & ~kOwed);
  }
}

void CapturePipeline::MixTo(uint64_t end) {
  batch_->ops.push_back({Op::kMixTo, 0, end, 0});
  // Batches are cut here, after a mix: pushes of 40000 and 30000 samples pass 65536, yet the batch
  // goes out at the next MixTo.
  if (batch_->weight >= kBatchSamples) Submit();
}

}  // namespace pc::audio::detail
