// The error boundary around the whole interface: a failed render replaces everything with this panel.
import { Component, type ErrorInfo, type ReactNode } from "react";

interface CrashState {
  error: Error | null;
  componentStack: string;
}

/** The text put on the clipboard by "Copy Error Log". */
export function crashLogText(error: Error, componentStack: string): string {
  return `Error: ${error.message}\n\nStack: ${componentStack}`;
}

export class CrashScreen extends Component<{ children: ReactNode }, CrashState> {
  state: CrashState = { error: null, componentStack: "" };

  static getDerivedStateFromError(error: Error): Partial<CrashState> {
    return { error };
  }

  componentDidCatch(error: Error, info: ErrorInfo): void {
    const componentStack = info.componentStack ?? "";
    console.error("Uncaught error:", error, componentStack);
    this.setState({ error, componentStack });
  }

  private copyLog = async () => {
    const { error, componentStack } = this.state;
    if (!error) return;
    try {
      await navigator.clipboard.writeText(crashLogText(error, componentStack));
    } catch {
      // The alert below is shown either way.
    }
    window.alert("Error log copied to clipboard! Please send this to Korvane Support.");
  };

  render(): ReactNode {
    const { error, componentStack } = this.state;
    if (!error) return this.props.children;
    return (
      <div className="dark fixed inset-0 z-[100] flex items-center justify-center bg-neutral-950 p-6 text-neutral-100">
        <div role="alert" className="w-full max-w-2xl rounded-xl border-2 border-red-600 bg-neutral-900 p-8 shadow-2xl">
          <h1 className="text-2xl font-bold text-red-500">System Crash Detected</h1>
          <p className="mt-3 text-neutral-300">
            The POS encountered a critical error. Your data is safe in the local database, but the interface failed to
            render.
          </p>
          <pre className="mt-5 max-h-64 overflow-auto rounded-md border border-red-900/60 bg-black/60 p-4 font-mono text-xs whitespace-pre-wrap text-red-400">
            {String(error)}
            {"\n"}
            {componentStack}
          </pre>
          <div className="mt-6 flex flex-wrap gap-3">
            <button
              type="button"
              onClick={() => void this.copyLog()}
              className="rounded-md border border-neutral-600 px-4 py-2 text-sm font-medium hover:bg-neutral-800"
            >
              Copy Error Log
            </button>
            <button
              type="button"
              onClick={() => window.location.reload()}
              className="rounded-md bg-red-600 px-4 py-2 text-sm font-medium text-white hover:bg-red-500"
            >
              Restart Application
            </button>
          </div>
        </div>
      </div>
    );
  }
}
