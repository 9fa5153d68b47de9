// The headless front end: nothing is shown and no key comes but the key script's.
#include <thread>

#include "frontends.h"

namespace pc {

namespace {

class HeadlessFrontEnd final : public FrontEnd {
  public:
    void present() override {}
    void pollInput(std::vector<uint8_t>&) override {}
    void waitInput(int64_t nanos) override {
        if (nanos > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(nanos));
    }
    bool interactive() const override { return false; }
};

}  // namespace

std::unique_ptr<FrontEnd> makeHeadlessFrontEnd(const Options&) {
    return std::make_unique<HeadlessFrontEnd>();
}

}  // namespace pc
