// The computer's clock as text in the system's general form.
#include <gtest/gtest.h>

#include <QLocale>

#include "clock.h"

namespace {

const QDateTime kAfternoon(QDate(2007, 4, 30), QTime(14, 5, 9));

struct GeneralFormCase {
    const char* locale;
    const char* text;  // UTF-8
};

class GeneralForm : public ::testing::TestWithParam<GeneralFormCase> {
protected:
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

// The locale's short date, a blank and its long time, with no zone name wherever the locale
// puts it.
TEST_P(GeneralForm, IsShortDateAndLongTimeWithoutTheZone) {
    QLocale::setDefault(QLocale(QString::fromLatin1(GetParam().locale)));
    EXPECT_EQ(FormatGeneralDateTime(kAfternoon), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Locales, GeneralForm,
    ::testing::Values(GeneralFormCase{"C", "30 Apr 2007 14:05:09"},
                      GeneralFormCase{"en_US", "4/30/07 2:05:09 PM"},
                      GeneralFormCase{"zh_CN", "2007/4/30 14:05:09"},   // zone first
                      GeneralFormCase{"fa_IR", "۲۰۰۷/۴/۳۰ ۱۴:۰۵:۰۹"}),  // zone in brackets
    [](const auto& info) { return std::string(info.param.locale); });

}  // namespace
