// The seam between the virtual PC and the world: a front end shows frames and brings keys.
// The machine calls it; it never calls into the program.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    // Shows the current frame (the screen:: view is valid during the call). Called at the start
    // of every vertical retrace.
    virtual void present() = 0;
    // Appends the set-1 make and break codes (E0h-prefixed for the grey keys) of keys pressed
    // and released since the last call.
    virtual void pollInput(std::vector<uint8_t>& scanCodes) = 0;
    // Sleeps for at most `nanos` of wall time, waking early when input arrives.
    virtual void waitInput(int64_t nanos) = 0;
    // True once the user has closed the front end (the window): the machine is switched off.
    virtual bool closed() const { return false; }
    // Character 7 was written to the screen: sound the bell if the front end has one.
    virtual void bell() {}
    // Called once when the program ends, to give the terminal or window back.
    virtual void shutdown() {}
    // False for front ends without a person in front (headless): time runs at maximum speed by
    // default there.
    virtual bool interactive() const { return true; }
};

// Installs the front end the machine presents to (the machine does not own it).
void setFrontEnd(FrontEnd* frontEnd);

}  // namespace pc
