// The owner dashboard's home: a fixed snapshot; it calls no command.
import { ArrowUpRight, DollarSign, Package, Users, type LucideIcon } from "lucide-react";
import { PageHeader } from "../shared/ui/table";
import { Card, CardContent, CardHeader, CardTitle } from "../shared/ui/primitives";

const FIGURES: Array<{ heading: string; icon: LucideIcon; figure: string; line: string }> = [
  { heading: "Total Revenue", icon: DollarSign, figure: "PHP 45,231.89", line: "+20.1% from last month" },
  { heading: "Transactions", icon: ArrowUpRight, figure: "+2350", line: "+180.1% from last month" },
  { heading: "Low Stock Items", icon: Package, figure: "12", line: "Requires immediate reorder" },
  { heading: "Active Staff", icon: Users, figure: "4", line: "Currently clocked in" },
];

const RECENT = [
  { name: "Order #1023", detail: "Walk-in Customer", amount: "+PHP 1,999.00" },
  { name: "Order #1022", detail: "Table 4", amount: "+PHP 250.00" },
];

export function OwnerHomeScreen() {
  return (
    <div className="space-y-6">
      <PageHeader
        title="Owner Dashboard"
        description="Review the top-level sales, stock, and staffing snapshot before drilling into the detailed modules."
      />
      <div className="grid gap-4 md:grid-cols-2 lg:grid-cols-4">
        {FIGURES.map(({ heading, icon: Icon, figure, line }) => (
          <Card key={heading}>
            <CardHeader className="flex flex-row items-center justify-between pb-2">
              <CardTitle className="text-sm font-medium">{heading}</CardTitle>
              <Icon className="size-4 text-muted-foreground" />
            </CardHeader>
            <CardContent>
              <div className="text-2xl font-bold">{figure}</div>
              <p className="text-xs text-muted-foreground">{line}</p>
            </CardContent>
          </Card>
        ))}
      </div>
      <div className="grid gap-4 lg:grid-cols-7">
        <Card className="lg:col-span-4">
          <CardHeader>
            <CardTitle>Overview</CardTitle>
          </CardHeader>
          <CardContent className="flex h-64 items-center justify-center text-muted-foreground">
            [Sales Graph Placeholder]
          </CardContent>
        </Card>
        <Card className="lg:col-span-3">
          <CardHeader>
            <CardTitle>Recent Sales</CardTitle>
          </CardHeader>
          <CardContent className="space-y-5">
            {RECENT.map((sale) => (
              <div key={sale.name} className="flex items-center justify-between">
                <div>
                  <div className="text-sm font-medium">{sale.name}</div>
                  <div className="text-xs text-muted-foreground">{sale.detail}</div>
                </div>
                <div className="font-medium">{sale.amount}</div>
              </div>
            ))}
          </CardContent>
        </Card>
      </div>
    </div>
  );
}
