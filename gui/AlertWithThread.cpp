#include "gui/AlertWithThread.h"

namespace velkor::gui
{

AlertWithThread::AlertWithThread (const juce::String& alertTitle, const juce::String& alertMessage)
    : AlertComponentBase (alertTitle, alertMessage)
{
}

AlertWithThread::~AlertWithThread() = default;

void AlertWithThread::addListener (Listener* listener)
{
    listeners.add (listener);
}

void AlertWithThread::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void AlertWithThread::finish()
{
    // A listener may delete this alert; the checker stops the loop before it touches the list.
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this] (Listener& l) { l.alertWithThreadFinished (*this); });
}

} // namespace velkor::gui
