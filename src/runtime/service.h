// dvr::service and dvr::ScopedService: how a lower area reaches the implementation of a service it
// declares and a higher area provides, and the table of services that start-up checks.
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace dvr {

// Whether a program may run without an implementation of a service.
enum class ServiceAbsence {
    // Every program that calls the service installs it: start-up stops without it, and a call made
    // while none is installed goes to the assertion handler before the stand-in answers.
    Fails,
    // A program may lack it (the daemon does, for now): the stand-in answers, silently, as a program
    // without that part does.
    Allowed,
};

// A service is an abstract class declared by the area that asks for it, with
//   static constexpr char serviceName[];            // named in start-up's and the assertion's messages
//   static constexpr ServiceAbsence absence;
//   static Service& standIn();                       // what answers while none is installed
// and a protected non-virtual destructor: implementations are never deleted through the service.
// The area's .cpp that defines standIn also holds the service's ServiceRegistration, so a service
// is listed in every program that calls it.
//
// The installed implementation is one atomic pointer per service: installing and calling need no
// lock, on any thread. An implementation must stay alive while it is installed and while calls that
// found it may still run; start-up's implementations live until the process ends.

template <typename Service> inline constinit std::atomic<Service*> installedServiceSlot{nullptr};

// Installs the implementation (null takes the current one away) and returns the one it replaces.
template <typename Service> Service* installService(Service* implementation)
{
    return installedServiceSlot<Service>.exchange(implementation);
}

// The installed implementation, or null.
template <typename Service> Service* installedService()
{
    return installedServiceSlot<Service>.load();
}

// Tells the assertion handler that a call found the service missing. Any thread.
void reportMissingService(char const* serviceName);

// The installed implementation. While none is installed the service's stand-in answers, after the
// assertion handler heard of the call when the service's absence fails.
template <typename Service> Service& service()
{
    if (Service* const installed = installedService<Service>())
        return *installed;
    if constexpr (Service::absence == ServiceAbsence::Fails)
        reportMissingService(Service::serviceName);
    return Service::standIn();
}

// Installs an implementation for its own lifetime and puts the one it replaced back when it goes:
// how start-up's installation and the tests' fakes hold services. Nested scopes of one service
// must end in reverse order; one thread owns the object.
template <typename Service> class ScopedService {
public:
    explicit ScopedService(Service* implementation) : m_previous(installService(implementation)) {}
    ~ScopedService() { installService(m_previous); }
    ScopedService(ScopedService const&) = delete;
    ScopedService& operator=(ScopedService const&) = delete;

    // The implementation this one replaced (null when there was none): a fake that overrides only
    // part of a service answers the rest through it.
    Service* previous() const { return m_previous; }

private:
    Service* const m_previous;
};

// An implementation that installs itself once it is wholly built and puts the previous one back before
// any of it is torn down, so that no call on another thread meets it half made or half gone (an
// implementation that installed itself from a base class would be called while a derived class is
// still being built or already being torn down). Final for the same reason. What tests make their
// fakes as: Installed<dvr::CoreServices, MyFake> fake(arguments...).
template <typename Service, typename Implementation>
class Installed final : public Implementation {
public:
    template <typename... Arguments>
    explicit Installed(Arguments&&... arguments) : Implementation(std::forward<Arguments>(arguments)...)
    {
    }

private:
    ScopedService<Service> const m_installed{this};
};

// One row of the process-wide table of services, listed while the object lives: a static object in
// the service's own .cpp, or (in tests) a local one. Rows are added and taken away under the
// table's lock, on any thread.
class ServiceRegistration {
public:
    template <typename Service>
    static ServiceRegistration of()
    {
        return ServiceRegistration(Service::serviceName, Service::absence,
                                   [] { return installedService<Service>() != nullptr; });
    }

    ~ServiceRegistration();
    ServiceRegistration(ServiceRegistration const&) = delete;
    ServiceRegistration& operator=(ServiceRegistration const&) = delete;

private:
    ServiceRegistration(char const* name, ServiceAbsence absence, bool (*installed)());
};

// The names of the listed services whose absence fails and that are not installed now, in name
// order; empty when nothing is missing.
std::vector<std::string> missingServices();

} // namespace dvr
