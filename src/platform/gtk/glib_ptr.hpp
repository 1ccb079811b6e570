#pragma once

// Owning wrappers for GLib, GObject, GTK and WebKit resources. Every C
// resource the shell acquires is owned on the line that acquires it; this
// header is the only place that calls unref, free or disconnect.

#include <glib-object.h>
#include <glib.h>

#include <memory>
#include <utility>

namespace quillet::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const noexcept { g_object_unref(object); }
};

// A strong reference to a GObject. Construct with `adopt` (the call gave us a
// reference), `take_floating` (a floating reference we sink) or `add_ref`.
template <typename T>
class ObjectPtr {
 public:
  ObjectPtr() = default;

  static ObjectPtr adopt(T* object) noexcept { return ObjectPtr(object); }
  static ObjectPtr take_floating(T* object) noexcept {
    if (object != nullptr) g_object_ref_sink(object);
    return ObjectPtr(object);
  }
  static ObjectPtr add_ref(T* object) noexcept {
    if (object != nullptr) g_object_ref(object);
    return ObjectPtr(object);
  }

  T* get() const noexcept { return ptr_.get(); }
  explicit operator bool() const noexcept { return static_cast<bool>(ptr_); }
  void reset() noexcept { ptr_.reset(); }

 private:
  explicit ObjectPtr(T* object) noexcept : ptr_(object) {}
  std::unique_ptr<T, GObjectUnref> ptr_;
};

struct GErrorFree {
  void operator()(GError* error) const noexcept { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(gpointer memory) const noexcept { g_free(memory); }
};
using CharPtr = std::unique_ptr<gchar, GFree>;

struct GBytesUnref {
  void operator()(GBytes* bytes) const noexcept { g_bytes_unref(bytes); }
};
using BytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct GVariantUnref {
  void operator()(GVariant* variant) const noexcept { g_variant_unref(variant); }
};
using VariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

struct GMainContextUnref {
  void operator()(GMainContext* context) const noexcept { g_main_context_unref(context); }
};
using MainContextPtr = std::unique_ptr<GMainContext, GMainContextUnref>;

struct GMainLoopUnref {
  void operator()(GMainLoop* loop) const noexcept { g_main_loop_unref(loop); }
};
using MainLoopPtr = std::unique_ptr<GMainLoop, GMainLoopUnref>;

struct GSourceUnref {
  void operator()(GSource* source) const noexcept { g_source_unref(source); }
};
using SourcePtr = std::unique_ptr<GSource, GSourceUnref>;

// A source attached to a main context other than the default one, destroyed (detached) with this
// pointer. Source ids belong to one context, so SourceId cannot hold these.
struct GSourceDestroy {
  void operator()(GSource* source) const noexcept {
    g_source_destroy(source);
    g_source_unref(source);
  }
};
using AttachedSource = std::unique_ptr<GSource, GSourceDestroy>;

// A signal handler that is disconnected when this object goes away (if the
// instance still lives: the weak pointer tells).
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, const char* signal, GCallback callback, gpointer data)
      : instance_(instance), id_(g_signal_connect(instance, signal, callback, data)) {
    g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  SignalConnection(SignalConnection&& other) noexcept { *this = std::move(other); }
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      if (other.instance_ != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(other.instance_), &other.instance_);
        instance_ = std::exchange(other.instance_, nullptr);
        g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
      }
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  ~SignalConnection() { disconnect(); }

  void disconnect() noexcept {
    if (instance_ != nullptr) {
      g_object_remove_weak_pointer(G_OBJECT(instance_), &instance_);
      if (id_ != 0) g_signal_handler_disconnect(instance_, id_);
    }
    instance_ = nullptr;
    id_ = 0;
  }

 private:
  gpointer instance_ = nullptr;
  gulong id_ = 0;
};

// A main-loop source that is removed when this object goes away.
class SourceId {
 public:
  SourceId() = default;
  explicit SourceId(guint id) noexcept : id_(id) {}
  SourceId(const SourceId&) = delete;
  SourceId& operator=(const SourceId&) = delete;
  SourceId(SourceId&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  SourceId& operator=(SourceId&& other) noexcept {
    if (this != &other) {
      remove();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  ~SourceId() { remove(); }

  // For a source whose callback returned G_SOURCE_REMOVE: GLib already removed it.
  void forget() noexcept { id_ = 0; }
  void remove() noexcept {
    if (id_ != 0) g_source_remove(id_);
    id_ = 0;
  }

 private:
  guint id_ = 0;
};

}  // namespace quillet::gtk
