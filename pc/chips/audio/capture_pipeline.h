// A capture made away from the machine's thread. While only a file takes the sound, the machine does not
// make or mix samples itself: it writes down what it would have done to them (samples pushed, silence,
// samples a generator owes and what it was told, mixes up to a host sample) in batches, and hands each
// batch on. Worker threads, one for each part of the generators, make the owed samples of a batch, each
// its part; a last thread adds the parts up and does the rest in the order written down. What comes out
// is a function of what was written down alone, so it is what the machine's thread would have made.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "pc/chips/audio/mixer.h"

namespace pc::audio::detail {

struct Batch;

class CapturePipeline {
 public:
  CapturePipeline();
  ~CapturePipeline();
  CapturePipeline(const CapturePipeline&) = delete;
  CapturePipeline& operator=(const CapturePipeline&) = delete;

  // Starts the threads: the generators are split into at most `parts` parts each.
  bool Start(const std::vector<std::pair<StreamId, Generator*>>& generators, int parts);  // false: no threads
  // Waits until everything written down is done and ends the threads.
  void Stop();
  bool Running() const { return !threads_.empty(); }

  void Push(StreamId stream, const int16_t* samples, size_t count);
  void Skip(StreamId stream, size_t count);
  void Owe(StreamId stream, size_t count);
  void Tell(StreamId stream, uint32_t command);
  void MixTo(uint64_t end);

 private:
  void Submit();
  void RunPart(int part);
  void RunTail();
  std::shared_ptr<Batch> NewBatch();

  std::vector<std::pair<StreamId, Generator*>> generators_;
  std::vector<int> parts_;  // of each generator
  int part_threads_ = 0;
  std::shared_ptr<Batch> batch_;  // being written down
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable work_;              // a batch handed on, or the end
  std::condition_variable done_;              // a batch's parts added up, or the end
  std::condition_variable room_;              // a batch done with
  std::deque<std::shared_ptr<Batch>> queue_;  // handed on, not yet done by the last thread
  std::vector<std::shared_ptr<Batch>> spare_;
  uint64_t first_queued_ = 0;  // the number of queue_.front()
  bool stopping_ = false;
};

}  // namespace pc::audio::detail
