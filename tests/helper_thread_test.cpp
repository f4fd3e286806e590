// A helper thread's handover: each job sees what its owner wrote before
// handing it over, the owner sees what the job wrote once it has waited, and
// what a job throws reaches the owner; the same for a helper that spins
// between jobs and one that sleeps.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "model/helper_thread.h"

namespace {

using NR2003::HelperThread;

TEST(HelperThread, JobsInTurnSeeEachOthersWrites)
{
    for (bool spins : { false, true }) {
        SCOPED_TRACE(spins ? "spins" : "sleeps");
        std::unique_ptr<HelperThread> helper = HelperThread::start(spins);
        ASSERT_TRUE(helper);
        // Plain memory on both sides, as the blocks of a file read ahead are.
        std::vector<int> values(64);
        for (int round = 1; round <= 2000; ++round) {
            values[0] = round;
            helper->run([&values] {
                for (std::size_t i = 1; i < values.size(); ++i)
                    values[i] = values[0] + static_cast<int>(i);
            });
            EXPECT_TRUE(helper->busy());
            helper->wait();
            EXPECT_FALSE(helper->busy());
            ASSERT_EQ(values.back(), round + 63);
        }

        helper->run([] { throw std::runtime_error("job failed"); });
        EXPECT_THROW(helper->wait(), std::runtime_error);
        int after = 0;
        helper->run([&after] { after = 1; });
        helper->wait();
        EXPECT_EQ(after, 1);

        // Let go with a job in hand: the job is still done.
        int last = 0;
        helper->run([&last] { last = 1; });
        helper.reset();
        EXPECT_EQ(last, 1);
    }
}

} // namespace
