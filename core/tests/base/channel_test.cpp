/*
 * Follows a channel through its life: values go in by any copy of the sender, come out in order,
 * and the receiver finishes once the senders are gone and the queue is empty. The last test does
 * so with several threads.
 */
#include "base/channel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace brindlet {
namespace {

TEST(Channel, DeliversInOrderAndFinishesWhenSendersAreGone) {
  auto [tx, rx] = make_channel<int>();
  {
    // A second sender that goes at the end of the block; the channel stays open because tx is
    // still there.
    Sender<int> copy = tx;
    EXPECT_TRUE(tx.send(1));
    EXPECT_TRUE(copy.send(2));
  }
  EXPECT_EQ(rx.recv(), 1);
  { Sender<int> gone = std::move(tx); }
  // The last sender is gone, but what was sent is still delivered.
  EXPECT_FALSE(rx.finished());
  EXPECT_EQ(rx.recv(), 2);
  EXPECT_EQ(rx.recv(), std::nullopt);
  EXPECT_TRUE(rx.finished());
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
  auto pair = make_channel<std::string>();
  Sender<std::string> tx = pair.first;
  { auto rx = std::move(pair.second); }
  EXPECT_FALSE(tx.send("lost"));
  // A sender made without a channel has no receiver, so its send fails as well.
  EXPECT_FALSE(Sender<std::string>().send("nowhere"));
}

TEST(Channel, TimedReceiveAndManySenders) {
  auto [tx, rx] = make_channel<int>();
  EXPECT_EQ(rx.recv_for(std::chrono::milliseconds(20)), std::nullopt);
  EXPECT_EQ(rx.try_recv(), std::nullopt);

  constexpr int kThreads = 4, kEach = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([sender = tx, t] {
      for (int i = 0; i < kEach; ++i) sender.send(t * kEach + i);
    });
  }
  { Sender<int> drop = std::move(tx); }
  // Starts below the smallest value sent, which is 0 from thread 0.
  std::vector<int> last(kThreads, -1);
  int count = 0;
  // Ends only when every sender is gone, hence the drop of tx above; the threads' own copies go as
  // they finish.
  while (auto v = rx.recv()) {
    // The sender is found from the value: 4001 / 2000 is thread 2.
    int t = *v / kEach;
    EXPECT_GT(*v, last[t]);  // each sender's messages keep their order
    last[t] = *v;
    ++count;
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(count, kThreads * kEach);
}

}  // namespace
}  // namespace brindlet
