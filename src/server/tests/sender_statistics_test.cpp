// Tests of the sender's byte statistics: the report's order and shares, and its period.
#include "server/sender_statistics.h"

#include <UnitTest++/UnitTestPP.h>

namespace {

TEST(SenderStatisticsReportLargestFirstWithTruncatedShares)
{
    dvr::SenderStatistics statistics(0);
    statistics.add("getvideo", 600);
    statistics.add("sql", 150);
    statistics.add("echo", 150);
    statistics.add("getvideo", 0);
    statistics.add("ping", 99);
    statistics.add("zero", 1);
    // Equal counts: the word that sorts later comes first.
    CHECK_EQUAL("Server statistics:\n"
                "[60 %] \"getvideo\"\t(600 bps)\n"
                "[15 %] \"sql\"\t(150 bps)\n"
                "[15 %] \"echo\"\t(150 bps)\n"
                "[09 %] \"ping\"\t(99 bps)\n"
                "[00 %] \"zero\"\t(1 bps)\n",
                statistics.report());
}

TEST(SenderStatisticsAreTakenOncePerPeriod)
{
    std::clock_t const second = CLOCKS_PER_SEC;
    dvr::SenderStatistics statistics(0);
    statistics.add("sql", 10);
    CHECK_EQUAL("", statistics.takeReportIfDue(8 * second));
    CHECK_EQUAL("Server statistics:\n[100 %] \"sql\"\t(10 bps)\n", statistics.takeReportIfDue(9 * second));
    // Counting starts again with the new period.
    statistics.add("echo", 0);
    CHECK_EQUAL("", statistics.takeReportIfDue(17 * second));
    CHECK_EQUAL("", statistics.takeReportIfDue(18 * second));
    CHECK_EQUAL("", statistics.report());
}

} // namespace
