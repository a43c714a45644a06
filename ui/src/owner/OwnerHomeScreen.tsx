// The owner dashboard's home: the shop's own figures for the Manila day (its sales, its month's sales,
// the items to reorder) and the latest sales.
import { useQuery } from "@tanstack/react-query";
import { CalendarDays, DollarSign, Package, type LucideIcon } from "lucide-react";
import { ownerSummaryQuery, recentSalesQuery } from "../api/queries";
import { formatDateTime, formatMoney } from "../shared/format";
import { manilaToday } from "../shared/manilaDay";
import { useFailureToast } from "../shared/query";
import { ErrorState, LoadingState } from "../shared/ui/states";
import { PageHeader } from "../shared/ui/table";
import { Card, CardContent, CardHeader, CardTitle } from "../shared/ui/primitives";

const LATEST_SALES = 6;

const salesCount = (n: number) => (n === 1 ? "1 sale" : `${n} sales`);

function FigureCard({ heading, icon: Icon, figure, line }: { heading: string; icon: LucideIcon; figure: string; line: string }) {
  return (
    <Card>
      <CardHeader className="flex flex-row items-center justify-between pb-2">
        <CardTitle className="text-sm font-medium">{heading}</CardTitle>
        <Icon className="size-4 text-muted-foreground" aria-hidden />
      </CardHeader>
      <CardContent>
        <div className="text-2xl font-bold">{figure}</div>
        <p className="text-xs text-muted-foreground">{line}</p>
      </CardContent>
    </Card>
  );
}

export function OwnerHomeScreen() {
  const day = manilaToday();
  const summary = useQuery(ownerSummaryQuery(day));
  const sales = useQuery(recentSalesQuery(LATEST_SALES));
  useFailureToast(summary, "Failed to load the shop's figures.");
  useFailureToast(sales, "Failed to load the latest sales.");

  const figures = summary.data;
  return (
    <div className="space-y-6">
      <PageHeader title="Owner Dashboard" description="Today's and this month's sales, the items to reorder and the latest sales." />
      {figures ? (
        <div className="grid gap-4 md:grid-cols-3">
          <FigureCard heading="Sales Today" icon={DollarSign} figure={formatMoney(figures.today_sales_total)} line={salesCount(figures.today_sales_count)} />
          <FigureCard
            heading="Sales This Month"
            icon={CalendarDays}
            figure={formatMoney(figures.month_sales_total)}
            line={salesCount(figures.month_sales_count)}
          />
          <FigureCard heading="Low Stock Items" icon={Package} figure={String(figures.low_stock_count)} line="At or below their reorder level" />
        </div>
      ) : summary.isError ? (
        <ErrorState text="The shop's figures could not be loaded." onRetry={() => summary.refetch()} retrying={summary.isFetching} />
      ) : (
        <LoadingState text="Loading the shop's figures..." />
      )}
      <Card>
        <CardHeader>
          <CardTitle>Latest Sales</CardTitle>
        </CardHeader>
        <CardContent>
          {sales.data ? (
            sales.data.length === 0 ? (
              <p className="text-sm text-muted-foreground">No sales yet.</p>
            ) : (
              <ul className="divide-y">
                {sales.data.map((sale) => (
                  <li key={sale.id} className="flex items-center justify-between gap-4 py-2">
                    <div className="min-w-0">
                      <div className="truncate text-sm font-medium">{sale.reference}</div>
                      <div className="text-xs text-muted-foreground">
                        {formatDateTime(sale.created_at)} · {sale.payment_method_code}
                      </div>
                    </div>
                    <div className="font-medium whitespace-nowrap">{formatMoney(sale.total)}</div>
                  </li>
                ))}
              </ul>
            )
          ) : sales.isError ? (
            <ErrorState text="The latest sales could not be loaded." onRetry={() => sales.refetch()} retrying={sales.isFetching} />
          ) : (
            <LoadingState text="Loading the latest sales..." />
          )}
        </CardContent>
      </Card>
    </div>
  );
}
